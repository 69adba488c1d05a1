// Fuzz target: the .cue sheet reader and the disc image it builds. The input
// is the sheet; beside it lie three image files it may name (track.bin of
// 600 blocks, short.bin of 10 blocks and 100 bytes, empty.bin). A sheet that
// loads must describe a disc the drive can serve: tracks numbered in order,
// each starting inside the disc after its pregap, segments covering every
// block up to the lead-out, and every block readable but those of a data
// track no file holds.
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"

using aspi::kBlockBytes;

namespace {

void MakeImages()
{
    static bool made = false;
    if (made)
        return;
    made = true;
    std::vector<uint8_t> bytes(600 * kBlockBytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    fuzz::WriteFile(fuzz::WorkDir() + "track.bin", bytes.data(), bytes.size());
    fuzz::WriteFile(fuzz::WorkDir() + "short.bin", bytes.data(), 10 * kBlockBytes + 100);
    fuzz::WriteFile(fuzz::WorkDir() + "empty.bin", bytes.data(), 0);
}

void CheckDisc(const aspi::CDiscImage& d)
{
    fuzz::Check(!d.m_Tracks.empty() && d.m_Tracks.size() <= 99, "1 to 99 tracks");
    for (size_t i = 0; i < d.m_Tracks.size(); ++i) {
        const aspi::CDiscTrack& t = d.m_Tracks[i];
        fuzz::Check(t.m_Number >= 1 && t.m_Number <= 99, "track number 1-99");
        fuzz::Check(i == 0 || t.m_Number == d.m_Tracks[i - 1].m_Number + 1, "track numbers in order");
        fuzz::Check(t.m_Index0 <= t.m_Start, "pregap before INDEX 01");
        const uint32_t next = i + 1 < d.m_Tracks.size() ? d.m_Tracks[i + 1].m_Index0 : d.m_LeadOut;
        fuzz::Check(t.m_Start < next, "a track holds at least one block");
        fuzz::Check(d.TrackAt(t.m_Start) == static_cast<int>(i), "TrackAt finds the track at its start");
    }
    uint32_t at = 0;
    for (const aspi::CDiscImage::Segment& s : d.m_Segments) {
        fuzz::Check(s.m_Lba == at && s.m_Count > 0, "segments follow each other without gaps");
        at += s.m_Count;
    }
    fuzz::Check(at == d.m_LeadOut, "segments end at the lead-out");
    uint8_t block[kBlockBytes];
    fuzz::Check(d.m_Tracks.front().m_Stored, "a file holds the first track");
    fuzz::Check(d.ReadBlocks(0, 1, block), "the first block reads");
    fuzz::Check(!d.m_Tracks.back().m_Stored || d.ReadBlocks(d.m_LeadOut - 1, 1, block), "the last block reads");
    fuzz::Check(!d.ReadBlocks(d.m_LeadOut, 1, block), "no block past the lead-out");
    for (const aspi::CDiscTrack& t : d.m_Tracks)
        fuzz::Check(!t.m_Stored || d.ReadBlocks(t.m_Index0, 1, block), "each stored track's first block reads");
    for (size_t i = 1; i < d.m_Tracks.size(); ++i)
        fuzz::Check(d.m_Tracks[i].m_Stored || !d.m_Tracks[i].m_Audio, "only a data track may be one no file holds");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x4000)
        return 0;
    MakeImages();
    const std::string cue = fuzz::WorkDir() + "disc.cue";
    fuzz::WriteFile(cue, data, size);
    std::string error;
    aspi::DiscPtr disc = aspi::LoadCueSheet(cue, &error);
    if (!disc) {
        fuzz::Check(!error.empty(), "a refused sheet says why");
        return 0;
    }
    CheckDisc(*disc);
    return 0;
}
