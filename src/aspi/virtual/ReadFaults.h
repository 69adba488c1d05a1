#pragma once
// The audio a faulty drive reads: its read offset, silence outside the disc,
// a cache that answers again with what it read before, damaged blocks that
// read differently every time, scratched blocks that always read the same
// wrong data, and the C2 error pointers that mark the bad bytes.
#include <cstdint>
#include <deque>
#include <random>
#include <unordered_map>
#include <vector>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/DriveSpec.h"

namespace aspi {

constexpr uint32_t kSamplesPerBlock = kBlockBytes / 4;   // 588 stereo samples
constexpr uint32_t kC2Bytes = kBlockBytes / 8;           // one bit per byte, first byte in bit 7

class CReadFaults {
public:
    // Forgets the cache (another disc, other faults).
    void Clear();
    // count audio blocks from lba (below 0 or past the lead-out only when the
    // caller allows it) into out, count * 2352 bytes; c2, when not null, gets
    // count * 294 bytes of error pointers. False when the image cannot be read.
    bool Read(const CDiscImage& disc, const CFaults& faults, int64_t lba, uint32_t count, uint8_t* out,
              uint8_t* c2);

private:
    struct Cached {
        std::vector<uint8_t> m_Audio;
        std::vector<uint8_t> m_C2;
        uint64_t m_Stamp = 0;
    };
    // Disc blocks [first, first + count) as this read sees them, with one
    // byte per audio byte marking what went wrong.
    bool Compose(const CDiscImage& disc, const CFaults& faults, int64_t first, uint32_t count);
    void Damage(const CFaults& faults, int64_t block, uint8_t* audio, uint8_t* bad);
    void Remember(int64_t lba, const uint8_t* audio, const uint8_t* c2, uint32_t limit);

    std::vector<uint8_t> m_Audio;   // composed disc blocks
    std::vector<uint8_t> m_Bad;     // per byte: 1 where the read is wrong
    bool m_AnyBad = false;          // the faults can make bytes wrong at all
    std::unordered_map<int64_t, Cached> m_Cache;
    std::deque<std::pair<int64_t, uint64_t>> m_Order;   // block and stamp, oldest first
    uint64_t m_Clock = 0;
    std::mt19937_64 m_Random{0x4B414C564F};
};

} // namespace aspi
