#pragma once
// The disc's audio as the drive reads it, with the drive's read offset
// corrected: a read of disc blocks [lba, lba + count) asks the drive for the
// blocks that hold those samples (one more when the offset is not a whole
// block) and shifts them into place. Samples that lie before the disc's
// start or past its end for the drive come from the lead-in or lead-out
// when the drive reads there (overread), else they are silence, counted.
// The audio next to a data track ends there in the same way: past the end
// of the audio session (its lead-out and the data session that follows) or
// before the first audio track after a data track, the reader takes what
// the drive gives as audio, and silence, counted, from the first block it
// refuses.
// With C2 on, the drive's error pointers come along, one flag per sample.
#include "scsi/CdRomDevice.h"

#include <cstdint>
#include <utility>
#include <vector>

class AspiDevice;
struct TOCInfo;

namespace extraction {

class CAudioReader {
public:
    static constexpr uint32_t kBlocksPerCommand = 27;     // 63504 bytes, within any adapter's transfer
    static constexpr uint32_t kC2BlocksPerCommand = 24;   // blocks of 2646 bytes

    // offset: the drive's read offset in samples; the table of contents
    // tells the lead-out and where the disc's audio runs between data tracks.
    CAudioReader(AspiDevice& device, const CdRomDevice& dev, int offset, const TOCInfo& toc);

    // READ CD with the error pointers (only drives that read with READ CD).
    // A drive that refuses them (illegal request) is read without them from
    // then on, and C2Refused() tells so.
    void SetC2(bool on) { m_C2 = on; }
    bool C2() const { return m_C2; }
    bool C2Refused() const { return m_C2Refused; }
    int Offset() const { return m_Offset; }
    uint32_t LeadOut() const { return m_LeadOut; }

    // Disc blocks [lba, lba + count) into out (count * 2352 bytes); with C2,
    // bad gets count * 588 flags, 1 for a sample the drive marked. 1, else
    // the status of the read that failed (its sense is the device's last).
    int Read(uint32_t lba, int count, uint8_t* out, uint8_t* bad = nullptr);
    // A read that goes on where the last one ended takes the block the
    // last one read beyond its end from there, instead of reading it again;
    // ForgetCarry makes the next read take every block from the drive.
    void ForgetCarry() { m_CarryBlock = kNoCarry; }
    // Reads count blocks from lba as they come, to push others out of the
    // drive's cache; failures are of no interest.
    void Flush(uint32_t lba, uint32_t count);

    uint64_t Commands() const { return m_Commands; }        // read commands sent
    uint64_t SilencedSamples() const { return m_Silenced; } // disc samples the drive would not reach
    // -1 not needed yet, 0 the drive refuses to overread, 1 it overreads.
    int Overread() const { return m_Overread; }

private:
    // Drive blocks [first, first + count), all on the disc or all
    // overread, into audio (count * 2352); with C2 their flags into flags.
    int ReadDrive(int64_t first, uint32_t count, uint8_t* audio, uint8_t* flags);
    // The run of audio blocks [first, end) that lba lies in: from the disc's
    // start or an audio track after a data track, up to the lead-out or the
    // end of the last audio track before a data track. The whole disc for a
    // block of none.
    std::pair<int64_t, int64_t> RunAt(uint32_t lba) const;
    // Disc samples [from, to) given as silence.
    void AddSilence(int64_t from, int64_t to);

    AspiDevice& m_Device;
    CdRomDevice m_Dev;
    int m_Offset;
    uint32_t m_LeadOut;
    std::vector<std::pair<int64_t, int64_t>> m_Runs;   // the audio runs, in order
    bool m_C2 = false;
    bool m_C2Refused = false;
    int m_Overread = -1;
    uint64_t m_Commands = 0;
    uint64_t m_Silenced = 0;
    std::vector<std::pair<int64_t, int64_t>> m_SilencedRanges;   // disc samples, apart and in order
    std::vector<uint8_t> m_Raw;      // the drive's blocks of one read
    std::vector<uint8_t> m_RawBad;   // and their sample flags
    std::vector<uint8_t> m_Command;  // one command's answer
    static constexpr int64_t kNoCarry = INT64_MIN;
    int64_t m_CarryBlock = kNoCarry; // the drive block read beyond the last read's end
    std::vector<uint8_t> m_Carry, m_CarryBad;
};

} // namespace extraction
