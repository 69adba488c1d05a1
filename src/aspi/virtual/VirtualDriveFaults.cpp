// The virtual drive's audio reads through its faults (ReadFaults.h): the
// blocks with their error pointers, as READ CD hands them over.
#include "aspi/virtual/VirtualDrive.h"

#include <algorithm>
#include <cstring>

namespace aspi {

CResult CVirtualDrive::ReadWithFaults(int64_t lba, uint32_t count, bool swapped, uint32_t c2Bytes)
{
    CResult r;
    r.m_Data.swap(m_ReadBuffer);
    const size_t stride = kBlockBytes + c2Bytes;
    r.m_Data.resize(size_t(count) * stride);
    std::vector<uint8_t> pointers(c2Bytes ? size_t(count) * kC2Bytes : 0);
    uint8_t* raw = r.m_Data.data();
    if (!m_ReadFaults.Read(*m_Disc, m_Faults, lba, count, raw, c2Bytes ? pointers.data() : nullptr)) {
        r.m_Data.swap(m_ReadBuffer);
        return CheckCondition(0x03, 0x11, 0x00, lba);
    }
    if (c2Bytes) {   // each block followed by its pointers (and the block error byte pair)
        for (uint32_t b = count; b-- > 0;) {
            std::memmove(raw + b * stride, raw + size_t(b) * kBlockBytes, kBlockBytes);
            uint8_t* p = raw + b * stride + kBlockBytes;
            std::memcpy(p, pointers.data() + size_t(b) * kC2Bytes, kC2Bytes);
            if (c2Bytes > kC2Bytes) {
                p[kC2Bytes] = std::any_of(p, p + kC2Bytes, [](uint8_t x) { return x != 0; }) ? 0x01 : 0x00;
                p[kC2Bytes + 1] = 0;
            }
        }
    }
    if (swapped)
        for (size_t i = 0; i + 1 < r.m_Data.size(); i += 2)
            std::swap(raw[i], raw[i + 1]);
    r.m_DelayMs = SpeedDelay(count);
    return r;
}

uint16_t CVirtualDrive::CacheKBytes() const
{
    if (m_Faults.m_Cache == 0)
        return 0x0080;
    return static_cast<uint16_t>(std::min<uint64_t>(0xFFFF, (uint64_t(m_Faults.m_Cache) * kBlockBytes + 1023) / 1024));
}

} // namespace aspi
