#pragma once
// Finding a drive's read offset from the AccurateRip database: the first
// tracks of a disc it holds are read with room around them, and every
// offset within 5 blocks either way is tried against the database's
// checksum of each track's frame 450; the offsets that match are then
// checked against the whole tracks' checksums. An offset here is the
// drive's read offset as the profile keeps it (extraction/ReadOffset.h):
// the sample the drive gives at position p is the true sample p + offset.
#include "lookup/AccurateRipResponse.h"

#include <QString>
#include <cstdint>
#include <vector>

class AspiDevice;
struct CdRomDevice;
struct TOCInfo;

namespace extraction {

constexpr int kOffsetSearchSamples = 5 * 588;   // 5 blocks either way
constexpr int kOffsetMarginBlocks = 6;          // read before and after the track
constexpr uint32_t kFrame450 = 450;

// The database's checksum of one block (588 stereo samples, 2352 bytes) of
// frame 450: each sample times its place in the block from 1, summed.
uint32_t Frame450Crc(const uint8_t* block);

// One track as read for the search: its blocks with kOffsetMarginBlocks
// blocks on each side (zeros where the drive gave nothing).
struct OffsetTrackAudio {
    int AudioIndex = 0;      // place among the disc's audio tracks (from 0)
    uint32_t Blocks = 0;     // the track's length
    bool First = false, Last = false;
    std::vector<uint8_t> Audio;   // (Blocks + 2 * margin) * 2352 bytes
    // The bytes of Audio the drive gave (the rest lies before the disc or
    // past its end); 0, 0: all of them.
    size_t ReadFrom = 0, ReadTo = 0;
};

struct OffsetMatch {
    int Offset = 0;
    int Confidence = 0;      // the most rips that agree on one of the tracks
    int Tracks = 0;          // tracks whose frame 450 matches
    int TracksChecked = 0;
    // the whole checksum of every track that could be told agrees too (a
    // track whose checksummed samples lie partly outside what the drive
    // could read at that offset is not told)
    bool TrackCrcsMatch = false;
};

// The offsets whose frame 450 matches on at least one track, best first
// (more tracks, then whole-track agreement, then confidence).
std::vector<OffsetMatch> FindOffsets(const std::vector<OffsetTrackAudio>& tracks,
                                     const std::vector<lookup::AccurateRipRecord>& records);

// Reads up to the first three audio tracks long enough to hold frame 450
// (raw, as the drive gives them) and searches. 0, else -1 with the reason.
int FindDriveOffset(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc,
                    const std::vector<lookup::AccurateRipRecord>& records, std::vector<OffsetMatch>& matches,
                    QString* error);

// "+6", "-472", "0"
QString OffsetText(int offset);

} // namespace extraction
