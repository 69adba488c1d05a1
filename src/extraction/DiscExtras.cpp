// What a cue sheet needs beyond the table of contents, asked of the drive:
// the media catalogue number, the ISRCs, where each pregap starts and where
// the tracks' further indexes begin.
#include "extraction/RipLog.h"

#include "scsi/AspiDevice.h"

namespace extraction {

namespace {

constexpr int kCatalogFormat = 2;
constexpr int kIsrcFormat = 3;
constexpr int kCatalogChars = 13;
constexpr int kIsrcChars = 12;
constexpr uint8_t kValidBit = 0x80;

// The code at bytes 9.. of a format 2 or 3 answer when its valid bit is
// set and every character is one the code may hold; empty otherwise.
QString CodeOf(const uint8_t* data, int chars, bool digitsOnly)
{
    if (!(data[8] & kValidBit))
        return QString();
    QString code;
    for (int i = 0; i < chars; ++i) {
        const char c = static_cast<char>(data[9 + i]);
        const bool ok = (c >= '0' && c <= '9') || (!digitsOnly && c >= 'A' && c <= 'Z');
        if (!ok)
            return QString();
        code += QLatin1Char(c);
    }
    // a drive that sets the bit over a blank code
    return code == QString(chars, QLatin1Char('0')) ? QString() : code;
}

// The track and index the drive reports after a SEEK to lba; false when it would not say.
bool TrackAt(AspiDevice& device, const CdRomDevice& dev, uint32_t lba, int& track, int& index)
{
    PositionInfo pos;
    if (device.Seek(dev, lba) != 1 || device.ReadPosition(dev, pos) != 1 || pos.ADR != 1)
        return false;
    track = pos.Track;
    index = pos.Index;
    return true;
}

} // namespace

void ReadDiscExtras(AspiDevice& device, const CdRomDevice& dev, RipDisc& disc)
{
    const TOCInfo& toc = disc.Toc;
    uint8_t data[24] = {};
    if (device.ReadSubChannel(dev, data, kCatalogFormat, 0) == 1)
        disc.Catalog = CodeOf(data, kCatalogChars, true);
    for (int i = 0; i < toc.TrackCount(); ++i) {
        if (!toc.Entries[i].Audio)
            continue;
        std::fill(std::begin(data), std::end(data), 0);
        if (device.ReadSubChannel(dev, data, kIsrcFormat, i + 1) == 1)
            disc.Isrc[i] = CodeOf(data, kIsrcChars, false);
    }
    // A pregap is the end of the range before the track whose blocks the
    // drive counts to the track (index 0): the first such block is found by
    // halving, as long as the drive answers.
    for (int i = 1; i < toc.TrackCount(); ++i) {
        if (!toc.Entries[i].Audio || !toc.Entries[i - 1].Audio)
            continue;
        const int number = i + 1;
        uint32_t lo = TrackLba(toc, i - 1) + 1;
        uint32_t hi = TrackLba(toc, i);
        int track = 0, index = 0;
        if (!TrackAt(device, dev, hi - 1, track, index) || track != number || index != 0)
            continue;   // no pregap, or a drive that does not tell
        hi -= 1;
        bool answered = true;
        while (lo < hi && answered) {
            const uint32_t mid = lo + (hi - lo) / 2;
            answered = TrackAt(device, dev, mid, track, index);
            if (track == number)
                hi = mid;
            else
                lo = mid + 1;
        }
        if (answered)
            disc.PregapStart[i] = hi;
    }
    ReadTrackIndexes(device, dev, disc);
}

void ReadTrackIndexes(AspiDevice& device, const CdRomDevice& dev, RipDisc& disc)
{
    // INDEX 02 and later: the index of a track's last block tells how many
    // there are; the first block of each is found by halving.
    const TOCInfo& toc = disc.Toc;
    for (int i = 0; i < toc.TrackCount(); ++i) {
        disc.Indexes[i].clear();
        if (!toc.Entries[i].Audio || TrackBlocks(toc, i) < 2)
            continue;
        const int number = i + 1;
        const uint32_t start = TrackLba(toc, i);
        uint32_t last = start + TrackBlocks(toc, i) - 1;
        if (i + 1 < toc.TrackCount() && disc.PregapStart[i + 1] > start && disc.PregapStart[i + 1] <= last)
            last = disc.PregapStart[i + 1] - 1;
        int track = 0, index = 0;
        if (!TrackAt(device, dev, last, track, index) || track != number || index < 2)
            continue;
        uint32_t lo = start + 1;
        for (int wanted = 2; wanted <= index; ++wanted) {
            uint32_t from = lo, to = last;
            bool answered = true;
            while (from < to && answered) {
                const uint32_t mid = from + (to - from) / 2;
                int t = 0, x = 0;
                answered = TrackAt(device, dev, mid, t, x);
                if (t == number && x >= wanted)
                    to = mid;
                else
                    from = mid + 1;
            }
            if (!answered)
                break;
            disc.Indexes[i].push_back(from);
            lo = from + 1;
        }
    }
}

} // namespace extraction
