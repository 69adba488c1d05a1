// The byte-order check of Test Record: music in its own order is smooth, in
// the other order noise; silence and near-silence are never called swapped.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "devices/ByteOrder.h"

namespace {

// 27 blocks of a tone of the given amplitude, little-endian, or swapped.
std::vector<uint8_t> Tone(double amplitude, bool swapped)
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 27 * 588; ++i) {
        const auto s = static_cast<uint16_t>(static_cast<int16_t>(amplitude * std::sin(i * 2 * M_PI * 440 / 44100)));
        for (int channel = 0; channel < 2; ++channel) {
            bytes.push_back(static_cast<uint8_t>(swapped ? s >> 8 : s & 0xFF));
            bytes.push_back(static_cast<uint8_t>(swapped ? s & 0xFF : s >> 8));
        }
    }
    return bytes;
}

} // namespace

TEST(ByteOrder, SwappedMusicIsToldApartFromMusicAndSilence)
{
    const struct {
        const char* name;
        std::vector<uint8_t> audio;
        bool swapped;
    } cases[] = {
        {"tone", Tone(6000, false), false},
        {"loud tone", Tone(32000, false), false},
        {"tone swapped", Tone(6000, true), true},
        {"quiet tone swapped", Tone(300, true), true},
        {"silence", std::vector<uint8_t>(27 * 2352, 0), false},
        {"one sample step", Tone(1, false), false},
        {"one frame", std::vector<uint8_t>{1, 2, 3, 4}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LooksByteSwapped(c.audio.data(), c.audio.size()), c.swapped) << c.name;
}
