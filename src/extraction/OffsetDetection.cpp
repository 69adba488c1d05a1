// The read offset search over frame 450 and the whole tracks.
#include "extraction/OffsetDetection.h"

#include "extraction/RipChecksums.h"
#include "extraction/RipLog.h"
#include "extraction/TrackExtractor.h"
#include "scsi/AspiDevice.h"

#include <algorithm>
#include <map>

namespace extraction {

namespace {

constexpr int kSamplesPerBlock = 588;
constexpr int kBytesPerSample = 4;
constexpr int kMaxTracks = 3;
constexpr int kBlocksPerRead = 25;
constexpr int kFirstTrackSkipSamples = 5 * kSamplesPerBlock - 1;   // the samples AccurateRip leaves out
constexpr int kLastTrackSkipSamples = 5 * kSamplesPerBlock;

uint32_t Sample(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

enum class TrackCheck { Match, Differs, NotTold };

// The whole track's checksums as read at the offset, against the database.
TrackCheck CheckTrackCrc(const OffsetTrackAudio& t, int offset, const std::vector<lookup::AccurateRipRecord>& records)
{
    // the true sample p was read at p - offset
    const int64_t from = int64_t(kOffsetMarginBlocks * kSamplesPerBlock - offset) * kBytesPerSample;
    const int64_t bytes = int64_t(t.Blocks) * kSectorBytes;
    // the samples the checksum counts must be ones the drive gave
    const int64_t counted = from + (t.First ? kFirstTrackSkipSamples * kBytesPerSample : 0);
    const int64_t countedEnd = from + bytes - (t.Last ? kLastTrackSkipSamples * kBytesPerSample : 0);
    const int64_t readFrom = int64_t(t.ReadFrom);
    const int64_t readTo = t.ReadTo ? int64_t(t.ReadTo) : int64_t(t.Audio.size());
    if (from < 0 || from + bytes > int64_t(t.Audio.size()) || counted < readFrom || countedEnd > readTo)
        return TrackCheck::NotTold;
    CRipChecksums sums(t.Blocks, t.First, t.Last);
    sums.Add(t.Audio.data() + from, size_t(bytes));
    return lookup::MatchAccurateRip(records, t.AudioIndex, sums.AccurateRipV1(), sums.AccurateRipV2()).Accurate
               ? TrackCheck::Match
               : TrackCheck::Differs;
}

} // namespace

uint32_t Frame450Crc(const uint8_t* block)
{
    uint32_t crc = 0;
    for (int i = 0; i < kSamplesPerBlock; ++i)
        crc += Sample(block + i * kBytesPerSample) * uint32_t(i + 1);
    return crc;
}

std::vector<OffsetMatch> FindOffsets(const std::vector<OffsetTrackAudio>& tracks,
                                     const std::vector<lookup::AccurateRipRecord>& records)
{
    std::map<int, OffsetMatch> found;
    for (const OffsetTrackAudio& t : tracks) {
        // the database's frame 450 checksums of this track, with their confidence
        std::map<uint32_t, int> wanted;
        for (const lookup::AccurateRipRecord& r : records)
            if (t.AudioIndex < r.TrackCount) {
                const lookup::AccurateRipEntry& e = r.Tracks[size_t(t.AudioIndex)];
                if (e.Confidence > 0)
                    wanted[e.Crc450] = std::max<int>(wanted[e.Crc450], e.Confidence);
            }
        const size_t frame = size_t((kOffsetMarginBlocks + kFrame450) * kSamplesPerBlock) * kBytesPerSample;
        if (wanted.empty() || t.Blocks <= kFrame450 ||
            frame + size_t(kOffsetSearchSamples + kSamplesPerBlock) * kBytesPerSample > t.Audio.size())
            continue;
        for (int offset = -kOffsetSearchSamples; offset <= kOffsetSearchSamples; ++offset) {
            const auto hit = wanted.find(Frame450Crc(t.Audio.data() + frame - std::ptrdiff_t(offset) * kBytesPerSample));
            if (hit == wanted.end())
                continue;
            OffsetMatch& m = found[offset];
            m.Offset = offset;
            m.Confidence = std::max(m.Confidence, hit->second);
            ++m.Tracks;
        }
    }
    std::vector<OffsetMatch> matches;
    for (auto& [offset, m] : found) {
        m.TracksChecked = static_cast<int>(tracks.size());
        int told = 0;
        bool differs = false;
        for (const OffsetTrackAudio& t : tracks) {
            const TrackCheck c = CheckTrackCrc(t, offset, records);
            told += c != TrackCheck::NotTold ? 1 : 0;
            differs = differs || c == TrackCheck::Differs;
        }
        m.TrackCrcsMatch = told > 0 && !differs;
        matches.push_back(m);
    }
    std::sort(matches.begin(), matches.end(), [](const OffsetMatch& a, const OffsetMatch& b) {
        if (a.Tracks != b.Tracks)
            return a.Tracks > b.Tracks;
        if (a.TrackCrcsMatch != b.TrackCrcsMatch)
            return a.TrackCrcsMatch;
        if (a.Confidence != b.Confidence)
            return a.Confidence > b.Confidence;
        return std::abs(a.Offset) < std::abs(b.Offset);
    });
    return matches;
}

int FindDriveOffset(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc,
                    const std::vector<lookup::AccurateRipRecord>& records, std::vector<OffsetMatch>& matches,
                    QString* error)
{
    matches.clear();
    std::vector<OffsetTrackAudio> tracks;
    const uint32_t leadOut = LeadOutLba(toc);
    int audioIndex = 0;
    device.SetAudioReadMode(dev, true);
    for (int i = 0; i < toc.TrackCount() && int(tracks.size()) < kMaxTracks; ++i) {
        if (!toc.Entries[i].Audio)
            continue;
        OffsetTrackAudio t;
        t.AudioIndex = audioIndex++;
        const uint32_t start = TrackLba(toc, i);
        t.Blocks = TrackLba(toc, i + 1) - start;
        if (t.Blocks <= kFrame450 + kOffsetMarginBlocks)
            continue;
        t.First = FirstAudioTrack(toc, i);
        t.Last = LastAudioTrack(toc, i);
        const int64_t first = int64_t(start) - kOffsetMarginBlocks;
        const uint32_t total = t.Blocks + 2 * kOffsetMarginBlocks;
        t.Audio.assign(size_t(total) * kSectorBytes, 0);
        // before the disc or past its end the drive has nothing: zeros
        const uint32_t before = first < 0 ? uint32_t(-first) : 0;
        const uint32_t past = first + total > int64_t(leadOut) ? uint32_t(first + total - int64_t(leadOut)) : 0;
        t.ReadFrom = size_t(before) * kSectorBytes;
        t.ReadTo = size_t(total - past) * kSectorBytes;
        for (uint32_t b = 0; b < total;) {
            const int64_t lba = first + b;
            if (lba < 0 || lba >= int64_t(leadOut)) {
                ++b;
                continue;
            }
            const uint32_t n = std::min<uint32_t>({uint32_t(kBlocksPerRead), total - b, uint32_t(int64_t(leadOut) - lba)});
            if (device.ReadCD(dev, uint32_t(lba), int(n), t.Audio.data() + size_t(b) * kSectorBytes) != 1) {
                device.SetAudioReadMode(dev, false);
                if (error)
                    *error = QStringLiteral("the drive could not read block %1").arg(lba);
                return -1;
            }
            b += n;
        }
        tracks.push_back(std::move(t));
    }
    device.SetAudioReadMode(dev, false);
    if (tracks.empty()) {
        if (error)
            *error = QStringLiteral("the disc has no audio track long enough (more than %1 blocks)").arg(kFrame450 + kOffsetMarginBlocks);
        return -1;
    }
    matches = FindOffsets(tracks, records);
    return 0;
}

QString OffsetText(int offset) { return offset > 0 ? QStringLiteral("+%1").arg(offset) : QString::number(offset); }

} // namespace extraction
