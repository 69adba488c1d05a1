#include "aspi/virtual/ReadFaults.h"

#include <algorithm>
#include <cstring>

namespace aspi {

namespace {

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

bool InRange(int64_t block, uint32_t first, uint32_t last) { return block >= first && block <= last; }

// The same wrong value for a sample every time; every byte of it differs.
uint32_t ScratchMask(uint64_t sample)
{
    uint64_t x = sample * 0x9E3779B97F4A7C15ull;
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 29;
    return static_cast<uint32_t>(x) | 0x01010101u;
}

void XorSample(uint8_t* p, uint32_t mask, uint8_t* bad)
{
    for (int i = 0; i < 4; ++i) {
        const uint8_t m = static_cast<uint8_t>(mask >> (8 * i));
        p[i] ^= m;
        if (m)
            bad[i] = 1;
    }
}

} // namespace

void CReadFaults::Clear()
{
    m_Cache.clear();
    m_Order.clear();
}

void CReadFaults::Damage(const CFaults& faults, int64_t block, uint8_t* audio, uint8_t* bad)
{
    for (const CBlockRange& s : faults.m_Scratch)
        if (InRange(block, s.m_First, s.m_Last)) {
            for (uint32_t i = 0; i < kSamplesPerBlock; ++i)
                XorSample(audio + 4 * i, ScratchMask(uint64_t(block) * kSamplesPerBlock + i), bad + 4 * i);
            return;
        }
    for (const CDamage& d : faults.m_Damage) {
        if (!InRange(block, d.m_First, d.m_Last) || d.m_Rate <= 0)
            continue;
        if (d.m_Rate >= 1) {
            for (uint32_t i = 0; i < kSamplesPerBlock; ++i)
                XorSample(audio + 4 * i, static_cast<uint32_t>(m_Random()) | 1u, bad + 4 * i);
            return;
        }
        // the samples hit, one gap after another
        std::geometric_distribution<uint32_t> gap(d.m_Rate);
        for (uint32_t i = gap(m_Random); i < kSamplesPerBlock; i += gap(m_Random) + 1)
            XorSample(audio + 4 * i, static_cast<uint32_t>(m_Random()) | 1u, bad + 4 * i);
        return;
    }
}

bool CReadFaults::Compose(const CDiscImage& disc, const CFaults& faults, int64_t first, uint32_t count)
{
    const size_t bytes = size_t(count) * kBlockBytes;
    m_Audio.assign(bytes, 0);   // outside the disc: silence
    if (!faults.m_Damage.empty() || !faults.m_Scratch.empty())
        m_Bad.assign(bytes, 0);
    const int64_t from = std::max<int64_t>(first, 0);
    const int64_t to = std::min<int64_t>(first + count, disc.m_LeadOut);
    if (from < to
        && !disc.ReadBlocks(static_cast<uint32_t>(from), static_cast<uint32_t>(to - from),
                            m_Audio.data() + size_t(from - first) * kBlockBytes))
        return false;
    m_AnyBad = !faults.m_Damage.empty() || !faults.m_Scratch.empty();
    if (!m_AnyBad)
        return true;
    for (int64_t b = from; b < to; ++b)
        Damage(faults, b, m_Audio.data() + size_t(b - first) * kBlockBytes, m_Bad.data() + size_t(b - first) * kBlockBytes);
    return true;
}

void CReadFaults::Remember(int64_t lba, const uint8_t* audio, const uint8_t* c2, uint32_t limit)
{
    Cached& c = m_Cache[lba];
    c.m_Audio.assign(audio, audio + kBlockBytes);
    c.m_C2.assign(c2, c2 + kC2Bytes);
    c.m_Stamp = ++m_Clock;
    m_Order.emplace_back(lba, c.m_Stamp);
    while (m_Cache.size() > limit && !m_Order.empty()) {
        const auto [block, stamp] = m_Order.front();
        m_Order.pop_front();
        auto it = m_Cache.find(block);
        if (it != m_Cache.end() && it->second.m_Stamp == stamp)
            m_Cache.erase(it);
    }
    if (m_Order.size() > 2 * size_t(limit) + 64) {   // drop the stamps of blocks read again since
        std::deque<std::pair<int64_t, uint64_t>> kept;
        for (const auto& e : m_Order)
            if (auto it = m_Cache.find(e.first); it != m_Cache.end() && it->second.m_Stamp == e.second)
                kept.push_back(e);
        m_Order.swap(kept);
    }
}

bool CReadFaults::Read(const CDiscImage& disc, const CFaults& faults, int64_t lba, uint32_t count, uint8_t* out,
                       uint8_t* c2)
{
    // The drive's samples begin N samples after the block's own.
    const int64_t sample = lba * kSamplesPerBlock + faults.m_ReadOffset;
    const int64_t firstBlock = FloorDiv(sample, kSamplesPerBlock);
    const size_t skip = size_t(sample - firstBlock * kSamplesPerBlock) * 4;
    bool composed = false;
    uint8_t pointers[kC2Bytes];
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t* audio = out + size_t(k) * kBlockBytes;
        if (faults.m_Cache > 0) {
            auto it = m_Cache.find(lba + k);
            if (it != m_Cache.end()) {
                std::memcpy(audio, it->second.m_Audio.data(), kBlockBytes);
                std::memcpy(pointers, it->second.m_C2.data(), kC2Bytes);
                if (c2)
                    std::memcpy(c2 + size_t(k) * kC2Bytes, pointers, kC2Bytes);
                Remember(lba + k, audio, pointers, faults.m_Cache);   // read again: the newest
                continue;
            }
        }
        if (!composed) {
            if (!Compose(disc, faults, firstBlock, count + (skip ? 1 : 0)))
                return false;
            composed = true;
        }
        const size_t at = skip + size_t(k) * kBlockBytes;
        std::memcpy(audio, m_Audio.data() + at, kBlockBytes);
        std::memset(pointers, 0, kC2Bytes);
        if (faults.m_C2 == C2Pointers::Honest && m_AnyBad)
            for (size_t i = 0; i < kBlockBytes; ++i)
                if (m_Bad[at + i])
                    pointers[i / 8] |= static_cast<uint8_t>(0x80 >> (i % 8));
        if (c2)
            std::memcpy(c2 + size_t(k) * kC2Bytes, pointers, kC2Bytes);
        if (faults.m_Cache > 0)
            Remember(lba + k, audio, pointers, faults.m_Cache);
    }
    return true;
}

} // namespace aspi
