#include "devices/ByteOrder.h"

#include <cstdlib>

namespace {

constexpr size_t kFrameBytes = 4;     // left and right, 16 bits each
constexpr uint64_t kClearlyBetter = 4;  // the other order this many times smoother

int16_t Sample(const uint8_t* p, bool swapped)
{
    return static_cast<int16_t>(swapped ? (p[0] << 8) | p[1] : (p[1] << 8) | p[0]);
}

// The sum over both channels of the steps from one sample to the next.
uint64_t Roughness(const uint8_t* data, size_t frames, bool swapped)
{
    uint64_t sum = 0;
    for (size_t i = 1; i < frames; ++i)
        for (size_t channel = 0; channel < 2; ++channel) {
            const uint8_t* now = data + i * kFrameBytes + channel * 2;
            sum += static_cast<uint64_t>(std::abs(Sample(now, swapped) - Sample(now - kFrameBytes, swapped)));
        }
    return sum;
}

} // namespace

bool LooksByteSwapped(const uint8_t* data, size_t bytes)
{
    const size_t frames = bytes / kFrameBytes;
    if (frames < 2)
        return false;
    const uint64_t asRead = Roughness(data, frames, false);
    const uint64_t other = Roughness(data, frames, true);
    return other * kClearlyBetter < asRead;
}
