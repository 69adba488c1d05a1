#include "extraction/AudioReader.h"

#include "extraction/RipLog.h"
#include "scsi/AspiDevice.h"
#include "scsi/Toc.h"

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

CAudioReader::CAudioReader(AspiDevice& device, const CdRomDevice& dev, int offset, const TOCInfo& toc)
    : m_Device(device), m_Dev(dev), m_Offset(offset), m_LeadOut(LeadOutLba(toc))
{
    const int tracks = toc.TrackCount();
    for (int i = 0; i < tracks; ++i) {
        if (!toc.Entries[i].Audio)
            continue;
        // the first track's pregap is audio too; after a data track the audio
        // begins where the table of contents says
        const int64_t from = i == 0 ? 0 : TrackLba(toc, i);
        const int64_t to = i + 1 == tracks ? int64_t(m_LeadOut) : int64_t(TrackLba(toc, i)) + TrackBlocks(toc, i);
        if (!m_Runs.empty() && m_Runs.back().second == from && toc.Entries[i - 1].Audio)
            m_Runs.back().second = to;
        else if (from < to)
            m_Runs.emplace_back(from, to);
    }
}

std::pair<int64_t, int64_t> CAudioReader::RunAt(uint32_t lba) const
{
    for (const auto& run : m_Runs)
        if (lba >= run.first && lba < run.second)
            return run;
    return {0, m_LeadOut};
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
            // The pointers, or these blocks (outside the audio)? The same
            // read without the pointers tells.
            ++m_Commands;
            if (const int plain = m_Device.ReadCD(m_Dev, lba, int(n), to); plain != 1)
                return plain;
            // the capabilities page promised pointers READ CD will not give
            m_C2 = false;
            m_C2Refused = true;
            if (flags)
                std::memset(flags + size_t(done) * kSamples, 0, size_t(count - done) * kSamples);
            done += n;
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
    auto silence = [&](int64_t from, int64_t to) {
        if (from >= to)
            return;
        std::memset(rawAt(from), 0, size_t(to - from) * kBlockSize);
        std::memset(m_RawBad.data() + size_t(from - first) * kSamples, 0, size_t(to - from) * kSamples);
        const int64_t a = std::max(from * kSamples, start), b = std::min(to * kSamples, start + count * kSamples);
        if (a < b)
            AddSilence(a + m_Offset, b + m_Offset);
    };

    // the blocks of the audio this read is in
    const auto [runFirst, runEnd] = RunAt(lba);
    int64_t onFrom = std::clamp<int64_t>(first, runFirst, runEnd);
    const int64_t onTo = std::clamp<int64_t>(end, runFirst, runEnd);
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
    // the parts before the audio and after it
    const struct {
        int64_t from, to;
        bool discEdge;   // the lead-in or the lead-out, else a data track's side
        bool before;
    } outside[] = {{first, std::min(end, runFirst), runFirst == 0, true},
                   {std::max(first, runEnd), end, runEnd == int64_t(m_LeadOut), false}};
    for (const auto& o : outside) {
        if (o.from >= o.to)
            continue;
        if (o.discEdge) {
            if (m_Overread != 0) {
                if (ReadDrive(o.from, uint32_t(o.to - o.from), rawAt(o.from), flagsAt(o.from)) == 1) {
                    m_Overread = 1;
                    continue;
                }
                m_Overread = 0;
            }
            silence(o.from, o.to);
            continue;
        }
        // Next to a data track: the session's lead-out or the data itself.
        // A drive that refuses the blocks all at once may still give the
        // nearest ones, so then they are read one by one from the audio on.
        if (ReadDrive(o.from, uint32_t(o.to - o.from), rawAt(o.from), flagsAt(o.from)) == 1)
            continue;
        int64_t from = o.from, to = o.to;   // what is left for silence
        if (to - from > 1)
            while (from < to) {
                const int64_t block = o.before ? to - 1 : from;
                if (ReadDrive(block, 1, rawAt(block), flagsAt(block)) != 1)
                    break;
                if (o.before)
                    --to;
                else
                    ++from;
            }
        silence(from, to);
    }
    if (skip && end - 1 >= runFirst && end - 1 < runEnd) {   // the block beyond, for the next read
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

void CAudioReader::AddSilence(int64_t from, int64_t to)
{
    // a sample read again (secure reading, a retry) is silence once
    auto& r = m_SilencedRanges;
    r.emplace_back(from, to);
    std::sort(r.begin(), r.end());
    size_t kept = 0;
    for (size_t i = 1; i < r.size(); ++i)
        if (r[i].first <= r[kept].second)
            r[kept].second = std::max(r[kept].second, r[i].second);
        else
            r[++kept] = r[i];
    r.resize(kept + 1);
    m_Silenced = 0;
    for (const auto& [a, b] : r)
        m_Silenced += uint64_t(b - a);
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
