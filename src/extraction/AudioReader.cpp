#include "extraction/AudioReader.h"

#include "scsi/AspiDevice.h"

#include <algorithm>
#include <cstring>

namespace extraction {

namespace {

constexpr int64_t kSamples = kBlockSize / 4;   // per block
constexpr uint32_t kBlocksPerCommand = CAudioReader::kBlocksPerCommand;
constexpr uint32_t kC2BlocksPerCommand = CAudioReader::kC2BlocksPerCommand;

constexpr uint8_t kIllegalRequest = 0x05;

int64_t FloorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

} // namespace

CAudioReader::CAudioReader(AspiDevice& device, const CdRomDevice& dev, int offset, uint32_t leadOut)
    : m_Device(device), m_Dev(dev), m_Offset(offset), m_LeadOut(leadOut)
{
}

int CAudioReader::ReadDrive(int64_t first, uint32_t count, uint8_t* audio, uint8_t* flags)
{
    const uint32_t stride = kBlockSize + (m_C2 ? AspiDevice::kC2PointerBytes : 0);
    const uint32_t most = m_C2 ? kC2BlocksPerCommand : kBlocksPerCommand;
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(most, count - done);
        const uint32_t lba = static_cast<uint32_t>(first + done);   // two's complement in the lead-in
        uint8_t* to = audio + size_t(done) * kBlockSize;
        ++m_Commands;
        if (!m_C2) {
            if (const int status = m_Device.ReadCD(m_Dev, lba, int(n), to); status != 1)
                return status;
            done += n;
            continue;
        }
        m_Command.resize(size_t(n) * stride);
        if (const int status = m_Device.ReadCDC2(m_Dev, lba, int(n), m_Command.data()); status != 1) {
            if (m_Device.DecodeSense().SenseKey != kIllegalRequest)
                return status;
            // the capabilities page promised pointers READ CD will not give
            m_C2 = false;
            m_C2Refused = true;
            continue;
        }
        for (uint32_t b = 0; b < n; ++b) {
            const uint8_t* block = m_Command.data() + size_t(b) * stride;
            std::memcpy(to + size_t(b) * kBlockSize, block, kBlockSize);
            const uint8_t* c2 = block + kBlockSize;   // 4 bits per sample
            uint8_t* f = flags + size_t(done + b) * kSamples;
            if (c2[0] == 0 && std::memcmp(c2, c2 + 1, AspiDevice::kC2PointerBytes - 1) == 0) {
                std::memset(f, 0, kSamples);   // a clean block
                continue;
            }
            for (int64_t s = 0; s < kSamples; ++s)
                f[s] = ((c2[s / 2] >> (s % 2 ? 0 : 4)) & 0x0F) != 0;
        }
        done += n;
    }
    return 1;
}

int CAudioReader::Read(uint32_t lba, int count, uint8_t* out, uint8_t* bad)
{
    if (count <= 0)
        return 1;
    if (m_Offset == 0 && uint64_t(lba) + uint32_t(count) <= m_LeadOut)
        return m_CarryBlock = kNoCarry, ReadDrive(lba, uint32_t(count), out, m_C2 ? bad : nullptr);   // nothing to shift: straight into out
    // The drive gives disc sample S at its position S - offset.
    const int64_t start = int64_t(lba) * kSamples - m_Offset;
    const int64_t first = FloorDiv(start, kSamples);
    const int64_t skip = start - first * kSamples;
    const uint32_t blocks = uint32_t(count) + (skip ? 1 : 0);
    const int64_t end = first + blocks;
    m_Raw.resize(size_t(blocks) * kBlockSize);
    m_RawBad.assign(size_t(blocks) * kSamples, 0);
    uint8_t* flags = m_C2 ? m_RawBad.data() : nullptr;
    auto rawAt = [&](int64_t block) { return m_Raw.data() + size_t(block - first) * kBlockSize; };
    auto flagsAt = [&](int64_t block) { return flags ? flags + size_t(block - first) * kSamples : nullptr; };

    int64_t onFrom = std::clamp<int64_t>(first, 0, m_LeadOut);
    const int64_t onTo = std::clamp<int64_t>(end, 0, m_LeadOut);
    if (onFrom < onTo && onFrom == m_CarryBlock) {   // read already, by the read before
        std::memcpy(rawAt(onFrom), m_Carry.data(), kBlockSize);
        if (flags)
            std::memcpy(flagsAt(onFrom), m_CarryBad.data(), kSamples);
        ++onFrom;
    }
    m_CarryBlock = kNoCarry;
    if (onFrom < onTo)
        if (const int status = ReadDrive(onFrom, uint32_t(onTo - onFrom), rawAt(onFrom), flagsAt(onFrom)); status != 1)
            return status;
    // the parts before the disc and after it
    const std::pair<int64_t, int64_t> outside[] = {{first, std::min<int64_t>(end, 0)},
                                                   {std::max<int64_t>(first, m_LeadOut), end}};
    for (const auto& [from, to] : outside) {
        if (from >= to)
            continue;
        if (m_Overread != 0) {
            if (ReadDrive(from, uint32_t(to - from), rawAt(from), flagsAt(from)) == 1) {
                m_Overread = 1;
                continue;
            }
            m_Overread = 0;
        }
        std::memset(rawAt(from), 0, size_t(to - from) * kBlockSize);
        std::memset(m_RawBad.data() + size_t(from - first) * kSamples, 0, size_t(to - from) * kSamples);
        const int64_t a = std::max(from * kSamples, start), b = std::min(to * kSamples, start + count * kSamples);
        if (a < b)
            m_Silenced += uint64_t(b - a);
    }
    if (skip && end - 1 >= 0 && end - 1 < int64_t(m_LeadOut)) {   // the block beyond, for the next read
        m_CarryBlock = end - 1;
        m_Carry.assign(rawAt(end - 1), rawAt(end - 1) + kBlockSize);
        m_CarryBad.assign(m_RawBad.data() + size_t(end - 1 - first) * kSamples,
                          m_RawBad.data() + size_t(end - first) * kSamples);
    }
    std::memcpy(out, m_Raw.data() + skip * 4, size_t(count) * kBlockSize);
    if (bad)
        std::memcpy(bad, m_RawBad.data() + skip, size_t(count) * kSamples);
    return 1;
}

void CAudioReader::Flush(uint32_t lba, uint32_t count)
{
    m_CarryBlock = kNoCarry;
    m_Command.resize(size_t(kBlocksPerCommand) * kBlockSize);
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(kBlocksPerCommand, count - done);
        m_Device.ReadCD(m_Dev, lba + done, int(n), m_Command.data());
        ++m_Commands;
        done += n;
    }
}

} // namespace extraction
