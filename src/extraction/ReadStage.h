#pragma once
// The read-method stage: between the drive's reads and what consumes the
// audio. The extraction loop asks it for the next blocks of a range and
// hands what it gives to its consumers (AudioConsumer.h); how the blocks
// were proven (burst, secure, test and copy) stays in here, and so does the
// drive's read offset (AudioReader.h).
//
// Secure: the range is read in windows larger than the drive's cache, every
// window twice (so the second read cannot come from the cache), and the
// samples of the two reads compared; where the drive reports C2 error
// pointers one read is enough for every sample it did not flag (checked now
// and then by one more read: pointers that miss damage are not used). A sample
// that is not proven is read again, with the cache pushed out first, until
// one value has kAgreeingReads reads (or, with C2, a read without a flag),
// at most kMaxReads reads of its sector. A sector that never settles keeps
// the most frequent value and is reported as suspicious.
// Test and copy: the whole range once (the test, CRC per window), then again
// (the copy); a window whose CRCs differ is read securely.
#include "extraction/AudioReader.h"
#include "extraction/ReadMethod.h"
#include "extraction/RipChecksums.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class AspiDevice;
struct TOCInfo;

namespace extraction {

constexpr int kAgreeingReads = 8;
constexpr int kMaxReads = 16;

// A sector whose samples never settled: its block and its first doubtful sample.
struct SuspiciousSector {
    uint32_t Lba = 0;
    uint32_t Sample = 0;   // 0..587
};

// What the stage did for one range, for the log.
struct ReadStats {
    ReadMethod Method = ReadMethod::Burst;
    bool C2 = false;                    // the drive's error pointers were used
    bool C2Refused = false;             // claimed, but READ CD refused them
    bool C2Wrong = false;               // they missed damage: read twice from C2Missed on
    uint32_t C2Missed = 0;
    uint32_t Blocks = 0;                // the range
    uint64_t BlockReads = 0;            // blocks read, re-reads included (not cache flushes)
    uint64_t FlushBlocks = 0;           // blocks read to push the cache out
    uint32_t RereadSectors = 0;         // sectors read again because they were not proven
    int MostReads = 0;                  // most reads of one sector
    std::vector<SuspiciousSector> Suspicious;
    bool HasTestCrc = false;            // test and copy: the CRC-32 of each pass
    uint32_t TestCrc = 0;
    uint32_t CopyCrc = 0;
    uint32_t DifferingWindows = 0;      // windows whose test and copy differed
    uint64_t SilencedSamples = 0;       // samples the drive would not reach (silence)

    double ReadsPerSector() const { return Blocks ? double(BlockReads) / Blocks : 0; }
};

class CReadStage {
public:
    // cacheKB: the drive's buffer from its capabilities (0: not known);
    // c2: the drive reports C2 error pointers and reads with READ CD.
    CReadStage(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, const ReadOptions& options,
               int sectorsPerRead, uint32_t cacheKB, bool c2);

    // Runs the message pump and tells of a cancel: -1 Cancel, -2 Cancel All, 0 go on.
    void SetCancelPoll(std::function<int()> poll) { m_Poll = std::move(poll); }
    // Shows what a long phase (re-reads, the test pass) is doing.
    void SetStatus(std::function<void(const QString&)> status) { m_Status = std::move(status); }

    // A new range of blocks [first, first + blocks) of one track.
    void BeginRange(uint32_t first, uint32_t blocks);
    // The proven audio of blocks [lba, lba + count) of the range into out
    // (count * 2352 bytes). 1; else the status of the read that failed (its
    // sense is the device's last), or 0 after a cancel (Cancelled() says which).
    int Read(uint32_t lba, int count, uint8_t* out);
    int Cancelled() const { return m_Cancel; }

    const ReadStats& Stats() const;
    uint32_t CacheBlocks() const { return m_CacheBlocks; }
    uint32_t WindowBlocks() const { return m_WindowBlocks; }
    const ReadOptions& Options() const { return m_Options; }
    int Overread() const { return m_Reader.Overread(); }

private:
    struct Votes {                                   // every read of a sector that is not proven
        std::vector<std::vector<uint8_t>> Audio;
        std::vector<std::vector<uint8_t>> Bad;
    };
    int ReadPass(uint32_t first, uint32_t count, uint8_t* out, uint8_t* bad);
    int FillWindow(uint32_t first);
    int SecureWindow(uint32_t first, uint32_t count, const uint8_t* firstRead, const uint8_t* firstBad);
    int TestPass();
    int Reread(std::map<uint32_t, Votes>& open);
    bool PointersHold(uint32_t first, uint32_t count);
    bool Settle(Votes& v, uint32_t sample, uint8_t* value) const;
    void Keep(const Votes& v, uint32_t sample, uint8_t* value) const;
    void FlushCache(uint32_t from, uint32_t to);
    bool Poll();

    AspiDevice& m_Device;
    CAudioReader m_Reader;
    ReadOptions m_Options;
    uint32_t m_SectorsPerRead;
    uint32_t m_CacheBlocks;
    uint32_t m_WindowBlocks;
    uint32_t m_AudioFirst = 0, m_AudioEnd = 0;   // where cache flushes may read
    std::function<int()> m_Poll;
    std::function<void(const QString&)> m_Status;
    int m_Cancel = 0;

    uint32_t m_RangeFirst = 0, m_RangeEnd = 0;
    uint32_t m_WinFirst = 0, m_WinEnd = 0;       // the proven window
    std::vector<uint8_t> m_Window, m_Bad, m_Second, m_SecondBad;
    std::vector<uint32_t> m_TestCrcs;            // per window of the test pass
    bool m_Tested = false;
    bool m_Checked = false;                      // the C2 pointers were checked at m_LastCheck
    uint32_t m_LastCheck = 0;
    uint32_t m_CopyNext = 0;                     // next window the copy CRC takes
    CRipChecksums m_TestSum, m_CopySum;
    mutable ReadStats m_Stats;
};

// The stage for a recording: burst as it is; the other methods ask the
// drive's capabilities for its cache size and its C2 error pointers (used
// only with READ CD).
CReadStage MakeReadStage(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, const ReadOptions& options,
                         int sectorsPerRead);

} // namespace extraction
