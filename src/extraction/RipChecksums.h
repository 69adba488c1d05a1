#pragma once
// Checksums of a rip, computed while the audio is written: CRC-32 of a
// track's bytes, its AccurateRip v1 and v2 checksums, and the disc ids
// (AccurateRip id1/id2 and freedb) from the table of contents.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Streaming checksums of one track. Feed the bytes in the order they are
// written, in pieces of any size.
class CRipChecksums {
public:
    // CRC-32 only: for a trimmed track, whose AccurateRip value is not defined.
    CRipChecksums() = default;
    // CRC-32 and AccurateRip of a whole track of `blocks` blocks; the first
    // and the last track of the disc leave out samples at their ends.
    CRipChecksums(uint32_t blocks, bool firstTrack, bool lastTrack);

    void Add(const uint8_t* data, size_t bytes);

    uint32_t Crc32() const { return ~m_Crc; }
    // True when AccurateRip was asked for and exactly the track's samples came.
    bool HasAccurateRip() const { return m_AccurateRip && m_Samples == m_Expected && m_PartialBytes == 0; }
    uint32_t AccurateRipV1() const { return m_V1; }
    uint32_t AccurateRipV2() const { return m_V2; }

private:
    // Whole samples (4 bytes each) that follow those seen.
    void AddSamples(const uint8_t* data, size_t samples);

    uint32_t m_Crc = 0xFFFFFFFF;
    bool m_AccurateRip = false;
    uint64_t m_Expected = 0;    // stereo samples of the track
    uint64_t m_From = 1;        // first and last position (from 1) that count
    uint64_t m_To = 0;
    uint64_t m_Samples = 0;     // samples seen
    uint32_t m_V1 = 0;
    uint32_t m_V2 = 0;
    uint8_t m_Partial[4] = {};
    size_t m_PartialBytes = 0;
};

// The processor features the checksums may use: all it offers (the
// default), all but the 512-bit registers, all but the 256-bit and wider
// ones, or none (plain C++), so that the tests reach every way of computing
// them on one machine.
enum class ChecksumCpu { All, No512BitRegisters, No256BitRegisters, Portable };
void SetChecksumCpu(ChecksumCpu cpu);

// One track of the table of contents: its start (LBA, from 0) and kind.
struct RipTocTrack {
    uint32_t Lba = 0;
    bool Audio = true;
};

struct RipDiscIds {
    int AudioTracks = 0;
    uint32_t AccurateRipId1 = 0;
    uint32_t AccurateRipId2 = 0;
    uint32_t FreedbId = 0;
};

// The ids of a disc from its tracks and its lead-out (LBA). AccurateRip
// counts only the audio tracks, numbered in their order, and the real
// lead-out (after a data session too); freedb counts every track.
RipDiscIds ComputeDiscIds(const std::vector<RipTocTrack>& tracks, uint32_t leadOutLba);
// "nnn-xxxxxxxx-xxxxxxxx-xxxxxxxx", as AccurateRip names a disc.
std::string AccurateRipDiscName(const RipDiscIds& ids);
