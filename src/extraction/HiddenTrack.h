#pragma once
// A hidden track before track 1: audio in track 1's pregap, which a disc
// holds when track 1 starts well past 00:02:00 and the blocks before it are
// not digital silence. It is recorded as track 00 into its own file.
#include "scsi/CdRomDevice.h"

#include <cstdint>

class AspiDevice;
struct TOCInfo;

namespace extraction {

// Track 1 must start at least this far past LBA 0 (one second).
constexpr uint32_t kHiddenTrackMinBlocks = 75;

// The number of the blocks before track 1 (LBA 0 up to its start) when
// they hold a hidden track, else 0 (also when the drive will not read them).
uint32_t FindHiddenTrack(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc);
// The blocks of the hidden track from the table of contents alone: those
// before track 1 when it is an audio track that starts late enough.
uint32_t HiddenTrackBlocks(const TOCInfo& toc);

} // namespace extraction
