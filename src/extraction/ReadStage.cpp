#include "extraction/ReadStage.h"

#include "extraction/RecordProgress.h"
#include "scsi/AspiDevice.h"
#include "scsi/Toc.h"

#include <algorithm>
#include <cstring>

namespace extraction {

namespace {

constexpr uint32_t kSamples = kBlockSize / 4;
constexpr uint32_t kUnknownCacheBlocks = 1024;   // a drive that does not tell: 2.3 MB
constexpr uint32_t kCheckSpacing = 480;          // blocks between two checks of the C2 pointers

uint32_t Sample(const uint8_t* audio, uint32_t s)
{
    uint32_t v;
    std::memcpy(&v, audio + 4 * s, 4);
    return v;
}

} // namespace

CReadStage::CReadStage(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, const ReadOptions& options,
                       int sectorsPerRead, uint32_t cacheKB, bool c2)
    : m_Device(device),
      m_Reader(device, dev, options.Offset, toc),
      m_Options(options), m_SectorsPerRead(static_cast<uint32_t>(std::max(1, sectorsPerRead)))
{
    m_CacheBlocks = cacheKB ? (uint32_t(cacheKB) * 1024 + kBlockSize - 1) / kBlockSize : kUnknownCacheBlocks;
    m_Reader.SetC2(c2 && options.Method != ReadMethod::Burst);
    if (m_Reader.C2())   // whole commands of blocks with their pointers
        m_SectorsPerRead = std::min(m_SectorsPerRead, CAudioReader::kC2BlocksPerCommand);
    // a window the cache cannot hold, so its second read comes from the disc
    m_WindowBlocks = (m_CacheBlocks / m_SectorsPerRead + 2) * m_SectorsPerRead;
    m_Stats.Method = options.Method;
    m_Stats.C2 = m_Reader.C2();
    bool any = false;
    for (int i = 0; i < toc.TrackCount(); ++i) {
        const TOCEntry& e = toc.Entries[i];
        if (!e.Audio)
            continue;
        const uint32_t start = static_cast<uint32_t>(e.Start.GetFrames() - 150);
        const uint32_t end = start + static_cast<uint32_t>(e.Length.GetFrames());
        m_AudioFirst = any ? std::min(m_AudioFirst, start) : start;
        m_AudioEnd = any ? std::max(m_AudioEnd, end) : end;
        any = true;
    }
}

void CReadStage::BeginRange(uint32_t first, uint32_t blocks)
{
    m_RangeFirst = first;
    m_RangeEnd = first + blocks;
    m_WinFirst = m_WinEnd = first;
    m_Tested = false;
    m_Checked = false;
    m_CopyNext = 0;
    m_TestCrcs.clear();
    m_TestSum = CRipChecksums();
    m_CopySum = CRipChecksums();
    m_Cancel = 0;
    const ReadMethod method = m_Stats.Method;
    const bool c2 = m_Stats.C2;
    m_Stats = ReadStats();
    m_Stats.Method = method;
    m_Stats.C2 = c2;
    m_Stats.Blocks = blocks;
}

const ReadStats& CReadStage::Stats() const
{
    m_Stats.C2Refused = m_Reader.C2Refused();
    m_Stats.SilencedSamples = m_Reader.SilencedSamples();
    if (m_Stats.HasTestCrc) {
        m_Stats.TestCrc = m_TestSum.Crc32();
        m_Stats.CopyCrc = m_CopySum.Crc32();
    }
    return m_Stats;
}

bool CReadStage::Poll()
{
    if (m_Poll && m_Cancel == 0)
        m_Cancel = m_Poll();
    return m_Cancel != 0;
}

// Reads [first, first + count) in commands of the record's size.
int CReadStage::ReadPass(uint32_t first, uint32_t count, uint8_t* out, uint8_t* bad)
{
    for (uint32_t done = 0; done < count;) {
        const uint32_t n = std::min(m_SectorsPerRead, count - done);
        const int status = m_Reader.Read(first + done, int(n), out + size_t(done) * kBlockSize,
                                         bad ? bad + size_t(done) * kSamples : nullptr);
        if (status != 1)
            return status;
        m_Stats.BlockReads += n;
        done += n;
        if (Poll())
            return 0;
    }
    return 1;
}

int CReadStage::Read(uint32_t lba, int count, uint8_t* out)
{
    if (m_Options.Method == ReadMethod::Burst) {
        const int status = m_Reader.Read(lba, count, out);
        if (status == 1) {
            m_Stats.BlockReads += uint32_t(count);
            m_Stats.MostReads = 1;
        }
        return status;
    }
    if (m_Options.Method == ReadMethod::TestAndCopy && !m_Tested) {
        const int status = TestPass();
        if (status != 1)
            return status;
    }
    for (uint32_t done = 0; done < uint32_t(count);) {
        const uint32_t at = lba + done;
        if (at < m_WinFirst || at >= m_WinEnd)
            if (const int status = FillWindow(m_RangeFirst + (at - m_RangeFirst) / m_WindowBlocks * m_WindowBlocks);
                status != 1)
                return status;
        const uint32_t n = std::min(uint32_t(count) - done, m_WinEnd - at);
        std::memcpy(out + size_t(done) * kBlockSize, m_Window.data() + size_t(at - m_WinFirst) * kBlockSize,
                    size_t(n) * kBlockSize);
        done += n;
    }
    return 1;
}

int CReadStage::TestPass()
{
    m_TestCrcs.clear();   // a pass a read error broke off begins again
    m_TestSum = CRipChecksums();
    std::vector<uint8_t> block(size_t(m_SectorsPerRead) * kBlockSize);
    for (uint32_t w = m_RangeFirst; w < m_RangeEnd; w += m_WindowBlocks) {
        const uint32_t n = std::min(m_WindowBlocks, m_RangeEnd - w);
        CRipChecksums window;
        for (uint32_t done = 0; done < n;) {
            const uint32_t c = std::min(m_SectorsPerRead, n - done);
            const int status = m_Reader.Read(w + done, int(c), block.data());
            if (status != 1)
                return status;
            m_Stats.BlockReads += c;
            window.Add(block.data(), size_t(c) * kBlockSize);
            m_TestSum.Add(block.data(), size_t(c) * kBlockSize);
            done += c;
        }
        m_TestCrcs.push_back(window.Crc32());
        if (m_Status)
            m_Status(QStringLiteral("Test pass: %1 of %2").arg(FramesToMsfText(w + n - m_RangeFirst),
                                                             FramesToMsfText(m_RangeEnd - m_RangeFirst)));
        if (Poll())
            return 0;
    }
    if (m_Status)
        m_Status(QString());
    if (m_RangeEnd - m_RangeFirst <= m_CacheBlocks + 1)
        FlushCache(m_RangeFirst, m_RangeEnd);
    m_Tested = true;
    m_Stats.HasTestCrc = true;
    m_Stats.MostReads = std::max(m_Stats.MostReads, 2);
    return 1;
}

int CReadStage::FillWindow(uint32_t first)
{
    m_WinFirst = m_WinEnd = first;   // nothing proven until the window is whole
    const uint32_t n = std::min(m_WindowBlocks, m_RangeEnd - first);
    m_Window.resize(size_t(n) * kBlockSize);
    m_Bad.assign(size_t(n) * kSamples, 0);
    const bool c2 = m_Reader.C2();
    if (const int status = ReadPass(first, n, m_Window.data(), c2 ? m_Bad.data() : nullptr); status != 1)
        return status;
    if (c2 && !m_Reader.C2()) {   // the drive refused its pointers: without them
        m_Stats.C2 = false;
        return FillWindow(first);
    }
    if (m_Options.Method == ReadMethod::TestAndCopy) {
        const uint32_t index = (first - m_RangeFirst) / m_WindowBlocks;
        CRipChecksums window;
        window.Add(m_Window.data(), m_Window.size());
        if (index == m_CopyNext) {
            m_CopySum.Add(m_Window.data(), m_Window.size());
            ++m_CopyNext;
        }
        const bool same = index < m_TestCrcs.size() && m_TestCrcs[index] == window.Crc32()
            && std::none_of(m_Bad.begin(), m_Bad.end(), [](uint8_t b) { return b != 0; });
        if (!same) {
            ++m_Stats.DifferingWindows;
            const std::vector<uint8_t> copy = m_Window, copyBad = m_Bad;
            if (n <= m_CacheBlocks + 1)
                FlushCache(first, first + n);
            m_Window.resize(size_t(n) * kBlockSize);
            if (const int status = ReadPass(first, n, m_Window.data(), c2 ? m_Bad.data() : nullptr); status != 1)
                return status;
            m_Second.swap(m_Window);
            m_SecondBad.swap(m_Bad);
            m_Window = copy;
            m_Bad = copyBad;
            if (const int status = SecureWindow(first, n, m_Second.data(), m_SecondBad.data()); status != 1)
                return status;
        }
    } else {
        if (!c2) {   // the second read, from the disc
            if (n <= m_CacheBlocks + 1)
                FlushCache(first, first + n);
            m_Second.resize(size_t(n) * kBlockSize);
            if (const int status = ReadPass(first, n, m_Second.data(), nullptr); status != 1)
                return status;
        }
        if (const int status = SecureWindow(first, n, c2 ? nullptr : m_Second.data(), nullptr); status != 1)
            return status;
        if (c2 && !PointersHold(first, n)) {   // from here on every range is read twice
            m_Reader.SetC2(false);
            m_Stats.C2 = false;
            m_Stats.C2Missed = first;
            m_Stats.C2Wrong = true;
            return FillWindow(first);
        }
    }
    m_WinFirst = first;
    m_WinEnd = first + n;
    return 1;
}

// Now and then the first blocks of a window proven by C2 pointers are read
// once more (the rest of the window has pushed them out of the cache): a
// sample both reads call clean that differs shows pointers that miss damage.
bool CReadStage::PointersHold(uint32_t first, uint32_t count)
{
    const uint32_t n = std::min(m_SectorsPerRead, count);
    if ((m_Checked && first - m_LastCheck < kCheckSpacing) || count < n + m_CacheBlocks + 1)
        return true;
    m_Checked = true;
    m_LastCheck = first;
    std::vector<uint8_t> audio(size_t(n) * kBlockSize), bad(size_t(n) * kSamples);
    m_Reader.ForgetCarry();
    if (m_Reader.Read(first, int(n), audio.data(), bad.data()) != 1)
        return true;   // a read that fails proves nothing here
    m_Stats.BlockReads += n;
    for (uint32_t b = 0; b < n; ++b) {
        const bool doubtful = std::any_of(m_Stats.Suspicious.begin(), m_Stats.Suspicious.end(),
                                          [&](const SuspiciousSector& x) { return x.Lba == first + b; });
        for (uint32_t s = 0; s < kSamples && !doubtful; ++s) {
            const size_t at = size_t(b) * kSamples + s;
            if (!bad[at] && !m_Bad[at] && Sample(audio.data(), uint32_t(at)) != Sample(m_Window.data(), uint32_t(at)))
                return false;
        }
    }
    return true;
}

// m_Window holds the first read (with its flags in m_Bad when C2 is used);
// second, when not null, another read. Proves every sample or keeps its
// most frequent value.
int CReadStage::SecureWindow(uint32_t first, uint32_t count, const uint8_t* second, const uint8_t* secondBad)
{
    const bool c2 = m_Reader.C2();
    std::map<uint32_t, Votes> open;   // by block
    m_Stats.MostReads = std::max(m_Stats.MostReads, second ? 2 : 1);
    for (uint32_t b = 0; b < count; ++b) {
        const uint8_t* one = m_Window.data() + size_t(b) * kBlockSize;
        const uint8_t* oneBad = m_Bad.data() + size_t(b) * kSamples;
        const auto clean = [](const uint8_t* flags) { return std::memchr(flags, 1, kSamples) == nullptr; };
        const bool proven = (!c2 || (clean(oneBad) && (!secondBad || clean(secondBad + size_t(b) * kSamples))))
            && (!second || std::memcmp(one, second + size_t(b) * kBlockSize, kBlockSize) == 0);
        if (proven)
            continue;
        Votes& v = open[first + b];
        v.Audio.emplace_back(one, one + kBlockSize);
        v.Bad.emplace_back(oneBad, oneBad + kSamples);
        if (second) {
            const uint8_t* two = second + size_t(b) * kBlockSize;
            v.Audio.emplace_back(two, two + kBlockSize);
            v.Bad.emplace_back(kSamples, 0);
            if (secondBad)
                std::memcpy(v.Bad.back().data(), secondBad + size_t(b) * kSamples, kSamples);
        }
    }
    m_Stats.RereadSectors += static_cast<uint32_t>(open.size());
    while (!open.empty()) {
        // settle what the reads so far prove; a sector at its last read keeps its majority
        for (auto it = open.begin(); it != open.end();) {
            Votes& v = it->second;
            uint8_t* audio = m_Window.data() + size_t(it->first - first) * kBlockSize;
            bool all = true;
            uint32_t doubtful = 0;
            for (uint32_t s = 0; s < kSamples; ++s)
                if (!Settle(v, s, audio + 4 * s) && all) {
                    all = false;
                    doubtful = s;
                }
            const int reads = static_cast<int>(v.Audio.size());
            m_Stats.MostReads = std::max(m_Stats.MostReads, reads);
            if (!all && reads >= kMaxReads) {
                for (uint32_t s = 0; s < kSamples; ++s)
                    if (!Settle(v, s, audio + 4 * s))
                        Keep(v, s, audio + 4 * s);
                m_Stats.Suspicious.push_back({it->first, doubtful});
            }
            it = all || reads >= kMaxReads ? open.erase(it) : std::next(it);
        }
        if (open.empty())
            break;
        if (Poll())
            return 0;
        if (const int status = Reread(open); status != 1)
            return status;
    }
    if (m_Status)
        m_Status(QString());
    return 1;
}

// One more read of every open sector, runs of them in one command each.
int CReadStage::Reread(std::map<uint32_t, Votes>& open)
{
    const uint32_t lowest = open.begin()->first, highest = open.rbegin()->first;
    if (m_Status)
        m_Status(QStringLiteral("Re-reading %1 sectors at %2 (read %3 of at most %4)")
                     .arg(open.size())
                     .arg(FramesToMsfText(lowest - m_RangeFirst))
                     .arg(static_cast<int>(open.begin()->second.Audio.size()) + 1)
                     .arg(kMaxReads));
    FlushCache(lowest, highest + 1);
    std::vector<uint8_t> audio, bad;
    for (auto it = open.begin(); it != open.end();) {
        auto last = it;
        uint32_t n = 1;
        while (std::next(last) != open.end() && std::next(last)->first == it->first + n && n < m_SectorsPerRead) {
            ++last;
            ++n;
        }
        audio.resize(size_t(n) * kBlockSize);
        bad.assign(size_t(n) * kSamples, 0);
        m_Reader.ForgetCarry();   // every block from the disc again
        const int status = m_Reader.Read(it->first, int(n), audio.data(), m_Reader.C2() ? bad.data() : nullptr);
        if (status != 1)
            return status;
        m_Stats.BlockReads += n;
        for (uint32_t k = 0; k < n; ++k, ++it) {
            it->second.Audio.emplace_back(audio.begin() + k * kBlockSize, audio.begin() + (k + 1) * kBlockSize);
            it->second.Bad.emplace_back(bad.begin() + k * kSamples, bad.begin() + (k + 1) * kSamples);
        }
    }
    return 1;
}

// A sample is proven by a read without a C2 flag (C2 used), else by
// kAgreeingReads reads of one value.
bool CReadStage::Settle(Votes& v, uint32_t s, uint8_t* value) const
{
    const size_t reads = v.Audio.size();
    if (m_Reader.C2()) {
        for (size_t i = 0; i < reads; ++i)
            if (!v.Bad[i][s]) {
                std::memcpy(value, v.Audio[i].data() + 4 * s, 4);
                return true;
            }
        return false;
    }
    if (reads == 2 && Sample(v.Audio[0].data(), s) == Sample(v.Audio[1].data(), s)) {
        std::memcpy(value, v.Audio[0].data() + 4 * s, 4);   // the two first reads agree
        return true;
    }
    for (size_t i = 0; i < reads; ++i) {
        const uint32_t x = Sample(v.Audio[i].data(), s);
        int same = 0;
        for (size_t j = 0; j < reads; ++j)
            same += Sample(v.Audio[j].data(), s) == x;
        if (same >= kAgreeingReads) {
            std::memcpy(value, v.Audio[i].data() + 4 * s, 4);
            return true;
        }
    }
    return false;
}

// The most frequent value of a sample that never settled.
void CReadStage::Keep(const Votes& v, uint32_t s, uint8_t* value) const
{
    size_t best = 0;
    int bestCount = 0;
    for (size_t i = 0; i < v.Audio.size(); ++i) {
        const uint32_t x = Sample(v.Audio[i].data(), s);
        int same = 0;
        for (size_t j = 0; j < v.Audio.size(); ++j)
            same += Sample(v.Audio[j].data(), s) == x;
        if (same > bestCount) {
            bestCount = same;
            best = i;
        }
    }
    std::memcpy(value, v.Audio[best].data() + 4 * s, 4);
}

// Reads as many blocks as the cache holds, away from [from, to) (after it
// where the disc's audio goes on, else before it).
void CReadStage::FlushCache(uint32_t from, uint32_t to)
{
    const uint32_t want = m_CacheBlocks + 1;
    const uint32_t gap = 2;   // the blocks an offset read touches beside the range
    uint32_t start = 0, count = 0;
    if (uint64_t(to) + gap + m_CacheBlocks + want <= m_AudioEnd) {
        start = to + gap + m_CacheBlocks;   // far enough that read-ahead cannot reach back
        count = want;
    } else if (from >= m_AudioFirst + gap + want) {
        start = from - gap - want;
        count = want;
    } else {   // a short disc: whatever lies beside the range
        const uint32_t after = m_AudioEnd > to + gap ? m_AudioEnd - to - gap : 0;
        const uint32_t before = from > m_AudioFirst + gap ? from - m_AudioFirst - gap : 0;
        if (after >= before) {
            start = to + gap;
            count = std::min(want, after);
        } else {
            count = std::min(want, before);
            start = from - gap - count;
        }
    }
    if (count == 0)
        return;
    m_Reader.Flush(start, count);
    m_Stats.FlushBlocks += count;
}

CReadStage MakeReadStage(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, const ReadOptions& options,
                         int sectorsPerRead)
{
    CapabilitiesInfo caps;
    if (options.Method != ReadMethod::Burst && device.ReadCapabilities(dev, caps) != 1)
        caps = CapabilitiesInfo();
    const bool c2 = caps.Valid && caps.C2Pointers && ReadCommandFor(dev.m_CDRType) == ReadCommand::ReadCDMMC;
    return CReadStage(device, dev, toc, options, sectorsPerRead, caps.Valid ? caps.BufferKB : 0, c2);
}

} // namespace extraction
