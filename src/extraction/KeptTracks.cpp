#include "extraction/KeptTracks.h"

#include "extraction/FileHash.h"
#include "extraction/RipChecksums.h"
#include "extraction/RipLog.h"
#include "extraction/WrittenChecksums.h"
#include "output/FlacDecoder.h"
#include "output/SilenceTrimmer.h"
#include "scsi/AspiDevice.h"
#include "scsi/Toc.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <vector>

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/xiphcomment.h>

namespace extraction {

namespace {

constexpr int kReadAttempts = 3;
constexpr qint64 kWavHeader = 46;   // the layout our WAV writer gives: data at byte 46
constexpr qint64 kInfoList = 86;
const unsigned char kFormat[24] = {'f', 'm', 't', ' ', 18, 0, 0, 0, 0x01, 0x00, 0x02, 0x00,
                                   0x44, 0xAC, 0x00, 0x00, 0x10, 0xB1, 0x02, 0x00, 0x04, 0x00, 0x10, 0x00};

uint32_t Le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | u[1] << 8 | u[2] << 16 | uint32_t(u[3]) << 24;
}

bool ReadBlocks(AspiDevice& device, const CdRomDevice& dev, uint32_t lba, int count, uint8_t* buffer)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
        if (device.ReadCD(dev, lba, count, buffer) == 1)
            return true;
    return false;
}

// The report of the whole track as a recording of it starts it.
TrackReport ReportFor(const TOCInfo& toc, uint8_t track, const QString& path)
{
    TrackReport r;
    r.Track = track;
    r.Path = path;
    r.FirstLba = TrackLba(toc, track - 1);
    r.Blocks = static_cast<uint32_t>(toc.Entries[track - 1].Length.GetFrames());
    r.WholeTrack = true;
    r.ReadBytes = uint64_t(r.Blocks) * kSectorBytes;
    r.ReadEarlier = true;
    return r;
}

CRipChecksums FreshSums(const TOCInfo& toc, const TrackReport& r)
{
    return CRipChecksums(r.Blocks, FirstAudioTrack(toc, r.Track - 1), LastAudioTrack(toc, r.Track - 1));
}

void Finish(TrackReport& r, const CRipChecksums& read)
{
    r.Finished = true;
    r.HasCrc = true;
    r.Crc32 = read.Crc32();
    r.HasAccurateRip = read.HasAccurateRip();
    if (r.HasAccurateRip) {
        r.AccurateRipV1 = read.AccurateRipV1();
        r.AccurateRipV2 = read.AccurateRipV2();
    }
    FileHash hash;
    r.HasFileHash = HashFile(r.Path, hash) == HashResult::Ok;
    r.FileSha256 = hash.Sha256;
    r.FileSize = hash.Size;
}

// The track read from the disc once more: the sums of all of it, as the log
// gives them, and with trimming where the WAV writer's trims fall and the
// sums of what it keeps.
struct DiscPass {
    bool Read = false;
    CRipChecksums All;
    uint64_t Leading = 0, Trailing = 0;
    bool HasKept = false;
    CRipChecksums Kept;
};

DiscPass ReadTrack(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, const TrackReport& r,
                   const output::SilenceSettings& silence)
{
    DiscPass pass;
    pass.All = FreshSums(toc, r);
    CWrittenChecksums kept(CRipChecksums(), silence.trimEnd, silence.threshold);
    bool leading = silence.trimStart;
    uint64_t loudEnd = 0;   // the bytes kept up to the end of the last loud frame
    const int perRead = ClampSectorsPerRead(settings::SectorsPerRead.Read());
    std::vector<uint8_t> buffer(size_t(perRead) * kSectorBytes);
    device.SetAudioReadMode(dev, true);
    pass.Read = true;
    for (uint32_t b = 0; b < r.Blocks && pass.Read; b += static_cast<uint32_t>(perRead)) {
        const int n = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(perRead), r.Blocks - b));
        pass.Read = ReadBlocks(device, dev, r.FirstLba + b, n, buffer.data());
        if (!pass.Read)
            break;
        const size_t bytes = size_t(n) * kSectorBytes;
        pass.All.Add(buffer.data(), bytes);
        const size_t skip = leading ? output::LeadingSilence(buffer.data(), bytes, leading, silence.threshold) : 0;
        for (size_t at = skip; at + 4 <= bytes; at += 4)
            if (!output::IsSilentFrame(buffer.data() + at, silence.threshold))
                loudEnd = kept.Bytes() + (at - skip) + 4;
        kept.Add(buffer.data() + skip, bytes - skip);
    }
    device.SetAudioReadMode(dev, false);
    const uint64_t held = silence.trimEnd ? loudEnd : kept.Bytes();
    pass.Leading = r.ReadBytes - kept.Bytes();
    pass.Trailing = kept.Bytes() - held;
    pass.HasKept = pass.Read && kept.SumsOf(held, pass.Kept);
    return pass;
}

// The Vorbis comments of a FLAC file KALVO wrote name KALVO as the encoder
// and the track; a file whose tags were not written yet has none of them.
bool FlacTagsFit(const QString& path, uint8_t track)
{
    TagLib::FLAC::File flac(QFile::encodeName(path).constData(), false);
    if (!flac.isValid())
        return false;
    TagLib::Ogg::XiphComment* comment = flac.xiphComment(false);
    if (!comment)
        return true;
    const TagLib::Ogg::FieldListMap& fields = comment->fieldListMap();
    const auto field = [&](const char* name) {
        const auto it = fields.find(name);
        return it == fields.end() || it->second.isEmpty() ? QString() : QString::fromStdString(it->second.front().to8Bit(true));
    };
    const QString encoder = field("ENCODER");
    const QString number = field("TRACKNUMBER");
    return (encoder.isEmpty() || encoder.startsWith(QLatin1String("KALVO "))) &&
           (number.isEmpty() || number.section(QLatin1Char('/'), 0, 0).toInt() == track);
}

} // namespace

Kept KeepWav(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, uint8_t track, const QString& path,
             TrackReport& report)
{
    FileHash probe;
    const HashResult there = HashFile(path, probe);
    if (there == HashResult::Missing)
        return Kept::None;
    if (there != HashResult::Ok)
        return Kept::Foreign;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < kWavHeader)
        return Kept::Foreign;
    const QByteArray head = file.read(kWavHeader);
    const qint64 size = file.size();
    const uint32_t data = Le32(head.constData() + 42);
    const bool layout = head.startsWith("RIFF") && Le32(head.constData() + 4) == uint64_t(size) - 8 &&
                        head.mid(8, 4) == "WAVE" && std::memcmp(head.constData() + 12, kFormat, sizeof kFormat) == 0 &&
                        head.mid(36, 2) == QByteArray(2, '\0') && head.mid(38, 4) == "data" && data % 4 == 0 &&
                        (size == kWavHeader + data || size == kWavHeader + data + kInfoList);
    TrackReport r = ReportFor(toc, track, path);
    if (!layout || data > r.ReadBytes)
        return Kept::Foreign;

    // The audio the file holds, and the track's sums: from the file when it
    // holds the whole track, else from the disc, where the trims must fall
    // just where the file says.
    CRipChecksums held = FreshSums(toc, r);
    std::vector<char> buffer(1 << 20);
    for (uint64_t done = 0; done < data;) {
        const qint64 n = file.read(buffer.data(), static_cast<qint64>(std::min<uint64_t>(buffer.size(), data - done)));
        if (n <= 0)
            return Kept::Foreign;
        held.Add(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(n));
        done += static_cast<uint64_t>(n);
    }
    if (data == r.ReadBytes) {
        Finish(r, held);
    } else {
        const output::SilenceSettings silence = output::SilenceSettings::FromProfile();
        if (!silence.trimStart && !silence.trimEnd)
            return Kept::Foreign;
        const DiscPass pass = ReadTrack(device, dev, toc, r, silence);
        if (!pass.HasKept || pass.Leading + data + pass.Trailing != r.ReadBytes || pass.Kept.Crc32() != held.Crc32())
            return Kept::Foreign;
        r.LeadingTrimmed = pass.Leading;
        r.TrailingTrimmed = pass.Trailing;
        r.HasFileCrc = true;
        r.FileCrc32 = held.Crc32();
        Finish(r, pass.All);
    }
    report = r;
    return Kept::Whole;
}

Kept KeepMp3(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, uint8_t track, const QString& path,
             bool fromWav, TrackReport& report)
{
    FileHash probe;
    const HashResult there = HashFile(path, probe);
    if (there == HashResult::Missing)
        return Kept::None;
    if (there != HashResult::Ok)
        return Kept::Foreign;
    {
        // Ours: an MP3 file whose tag names KALVO as its encoder.
        TagLib::MPEG::File mp3(QFile::encodeName(path).constData(), false);
        TagLib::ID3v2::Tag* tag = mp3.isValid() ? mp3.ID3v2Tag(false) : nullptr;
        const auto frames = tag ? tag->frameListMap()["TSSE"] : TagLib::ID3v2::FrameList();
        if (frames.isEmpty() || !frames.front()->toString().startsWith("KALVO "))
            return Kept::Foreign;
    }
    TrackReport r = ReportFor(toc, track, path);
    // Made from a WAV file, the audio went through the WAV writer's trimming.
    const output::SilenceSettings silence =
        fromWav ? output::SilenceSettings::FromProfile() : output::SilenceSettings{false, false, 0};
    const DiscPass pass = ReadTrack(device, dev, toc, r, silence);
    r.LeadingTrimmed = pass.Leading;
    r.TrailingTrimmed = pass.Trailing;
    if (r.Trimmed() && pass.HasKept) {
        r.HasFileCrc = true;
        r.FileCrc32 = pass.Kept.Crc32();
    }
    Finish(r, pass.All);
    if (!pass.Read)
        r.HasCrc = r.HasAccurateRip = r.HasFileCrc = false;   // the file stays; the log says its sums are unknown
    report = r;
    return Kept::Whole;
}

Kept KeepFlac(const TOCInfo& toc, uint8_t track, const QString& path, TrackReport& report)
{
    FileHash probe;
    const HashResult there = HashFile(path, probe);
    if (there == HashResult::Missing)
        return Kept::None;
    if (there != HashResult::Ok || track == 0 || track > toc.TrackCount() || !FlacTagsFit(path, track))
        return Kept::Foreign;
    // The FLAC mode trims nothing: the file holds the whole track as read.
    TrackReport r = ReportFor(toc, track, path);
    CRipChecksums held = FreshSums(toc, r);
    if (output::DecodeFlacFile(path, [&](const uint8_t* pcm, size_t bytes) { held.Add(pcm, bytes); }) !=
        int64_t(r.ReadBytes / 4))
        return Kept::Foreign;
    r.HasFileCrc = true;
    r.FileCrc32 = held.Crc32();
    Finish(r, held);
    report = r;
    return Kept::Whole;
}

} // namespace extraction
