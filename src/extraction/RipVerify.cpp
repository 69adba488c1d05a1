// Verify: the tracks of a rip log read again and compared with it.
#include "extraction/RipVerify.h"
#include "extraction/VerifyProgress.h"

#include "extraction/FileHash.h"
#include "extraction/AudioReader.h"
#include "extraction/ReadOffset.h"
#include "extraction/RipChecksums.h"
#include "extraction/RipLog.h"
#include "lookup/AccurateRipLookup.h"
#include "scsi/AspiDevice.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <vector>

namespace extraction {

namespace {

constexpr int kReadAttempts = 3;
constexpr uint32_t kSmallRangeBlocks = 4;   // the second reading, against the file
constexpr qint64 kMaxHeaderBytes = 64 * 1024;

// Through the drive's read offset, as the rip read them.
bool ReadBlocks(CAudioReader& reader, uint32_t lba, int count, uint8_t* buffer)
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
        if (reader.Read(lba, count, buffer) == 1)
            return true;
    return false;
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// The offset and size of a WAV file's data chunk; false when it has none.
bool FindWavData(QFile& file, qint64& offset, qint64& size)
{
    uint8_t head[12];
    if (file.read(reinterpret_cast<char*>(head), 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    qint64 at = 12;
    while (at + 8 <= file.size() && at < kMaxHeaderBytes) {
        uint8_t chunk[8];
        if (!file.seek(at) || file.read(reinterpret_cast<char*>(chunk), 8) != 8)
            return false;
        const uint32_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            offset = at + 8;
            size = std::min<qint64>(length, file.size() - offset);
            return true;
        }
        at += 8 + length + (length & 1);
    }
    return false;
}

// The window of the range's bytes the file holds.
struct Window {
    uint64_t from, to;
    // The part of [at, at + n) inside the window.
    bool Clip(uint64_t at, uint64_t n, uint64_t& begin, uint64_t& end) const
    {
        begin = std::max(at, from);
        end = std::min(at + n, to);
        return begin < end;
    }
};

// Reads the track again in small ranges against its WAV file: the first and
// last block (LBA) that differ.
// False when progress said stop.
bool FindDifference(CAudioReader& reader, const LoggedTrack& t, const QString& folder,
                    TrackVerdict& v, IVerifyProgress* progress)
{
    if (!t.File.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        v.Note = QStringLiteral("no WAV file to tell the blocks");
        return true;
    }
    QFile file(folder + t.File);
    qint64 dataOffset = 0, dataSize = 0;
    if (!file.open(QIODevice::ReadOnly) || !FindWavData(file, dataOffset, dataSize)) {
        v.Note = QStringLiteral("%1 can't be read to tell the blocks").arg(t.File);
        return true;
    }
    const Window window{t.WrittenFrom, t.WrittenTo};
    std::vector<uint8_t> disc(size_t(kSmallRangeBlocks) * kSectorBytes);
    std::vector<uint8_t> held(disc.size());
    for (uint32_t b = 0; b < t.Blocks; b += kSmallRangeBlocks) {
        if (progress && !progress->Progress(t.Track, b, t.Blocks))
            return false;
        const uint32_t n = std::min(kSmallRangeBlocks, t.Blocks - b);
        const bool read = ReadBlocks(reader, t.FirstLba + b, static_cast<int>(n), disc.data());
        for (uint32_t k = 0; k < n; ++k) {
            const uint64_t at = uint64_t(b + k) * kSectorBytes;
            uint64_t begin = 0, end = 0;
            if (!window.Clip(at, kSectorBytes, begin, end))
                continue;
            const qint64 fileAt = dataOffset + static_cast<qint64>(begin - window.from);
            const qint64 want = static_cast<qint64>(end - begin);
            bool same = read && fileAt + want <= dataOffset + dataSize && file.seek(fileAt) &&
                        file.read(reinterpret_cast<char*>(held.data()), want) == want;
            same = same && std::memcmp(held.data(), disc.data() + (at - uint64_t(b) * kSectorBytes) + (begin - at),
                                       static_cast<size_t>(want)) == 0;
            if (same)
                continue;
            if (!v.HasRange)
                v.FirstBad = t.FirstLba + b + k;
            v.HasRange = true;
            v.LastBad = t.FirstLba + b + k;
        }
    }
    if (!v.HasRange)
        v.Note = QStringLiteral("every block equals the file on a second reading");
    return true;
}

// How the file of a track differs from what the log says of it; empty when
// it is the file the log describes (or the log tells nothing of it).
QString FileProblem(const QString& folder, const LoggedTrack& t, const std::vector<LoggedTrack>& all)
{
    if (!t.HasFileHash)
        return QString();
    FileHash hash;
    switch (HashFile(folder + t.File, hash)) {
    case HashResult::Missing:
        return QStringLiteral("%1 is missing").arg(t.File);
    case HashResult::NotRegular:
        return QStringLiteral("%1 is not a regular file").arg(t.File);
    case HashResult::Unreadable:
        return QStringLiteral("%1 can't be read").arg(t.File);
    case HashResult::Ok:
        break;
    }
    if (hash.Sha256 == t.FileSha256 && hash.Size == t.FileSize)
        return QString();
    for (const LoggedTrack& other : all)
        if (other.Track != t.Track && other.HasFileHash && other.FileSha256 == hash.Sha256)
            return QStringLiteral("%1 holds the file of track %2 (%3): files swapped")
                .arg(t.File).arg(other.Track, 2, 10, QLatin1Char('0')).arg(other.File);
    if (hash.Size < t.FileSize)
        return QStringLiteral("%1 is cut short: %2 of %3 bytes").arg(t.File).arg(hash.Size).arg(t.FileSize);
    if (hash.Size > t.FileSize)
        return QStringLiteral("%1 is longer than the log says: %2 of %3 bytes").arg(t.File).arg(hash.Size).arg(t.FileSize);
    return QStringLiteral("%1 was changed after the rip: its SHA-256 differs from the log's").arg(t.File);
}

} // namespace

QString VerdictLine(const TrackVerdict& v)
{
    QString line = v.OfLog ? QStringLiteral("Log: %1").arg(v.Same ? "same" : "differs")
                           : QString::asprintf("Track %02i: %s", v.Track, v.Same ? "same" : "differs");
    QStringList why;
    if (v.HasRange)
        why << QStringLiteral("blocks %1 to %2").arg(v.FirstBad).arg(v.LastBad);
    else if (!v.Note.isEmpty())
        why << v.Note;
    if (!v.FileProblem.isEmpty())
        why << v.FileProblem;
    if (!why.isEmpty())
        line += QStringLiteral(" (%1)").arg(why.join(QStringLiteral("; ")));
    return line;
}

int VerifyRip(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, const QString& logPath,
              std::vector<TrackVerdict>& verdicts, QString* error, IVerifyProgress* progress, const int* readOffset)
{
    verdicts.clear();
    RipLogContents log;
    if (ReadRipLog(logPath, log, error) != 0)
        return -1;
    std::vector<RipTocTrack> tracks;
    for (int i = 0; i < toc.TrackCount(); ++i)
        tracks.push_back({TrackLba(toc, i), toc.Entries[i].Audio != 0});
    const RipDiscIds ids = ComputeDiscIds(tracks, LeadOutLba(toc));
    const QString id = QString::fromStdString(AccurateRipDiscName(ids));
    if (!log.AccurateRipId.isEmpty() && log.AccurateRipId != id) {
        if (error)
            *error = QStringLiteral("the disc in the drive (%1) is not the disc of the log (%2)").arg(id, log.AccurateRipId);
        return -1;
    }
    // asked while the tracks are read
    lookup::CAccurateRipLookup database({ids.AudioTracks, ids.AccurateRipId1, ids.AccurateRipId2, ids.FreedbId});
    const QString folder = QFileInfo(logPath).absolutePath() + QLatin1Char('/');
    bool anyFileHash = false;
    for (const LoggedTrack& t : log.Tracks)
        anyFileHash = anyFileHash || t.HasFileHash;
    if (log.HasOwnHash ? !log.OwnHashMatches : anyFileHash) {
        TrackVerdict v;
        v.OfLog = true;
        v.Note = log.HasOwnHash ? QStringLiteral("its text was changed after it was written: its SHA-256 does not match")
                                : QStringLiteral("its own SHA-256 is missing: it was changed after it was written");
        verdicts.push_back(v);
    }
    const int perRead = ClampSectorsPerRead(settings::SectorsPerRead.Read());
    std::vector<uint8_t> buffer(size_t(perRead) * kSectorBytes);

    CAudioReader reader(device, dev, readOffset ? *readOffset : DriveReadOffset(dev), toc);
    device.SetAudioReadMode(dev, true);
    for (const LoggedTrack& t : log.Tracks) {
        TrackVerdict v;
        v.Track = t.Track;
        const int index = t.Track - 1;
        const bool whole = index >= 0 && index < toc.TrackCount() && t.FirstLba == TrackLba(toc, index) &&
                           t.Blocks == TrackBlocks(toc, index);
        CRipChecksums sums = t.HasAccurateRip && whole
            ? CRipChecksums(t.Blocks, FirstAudioTrack(toc, index), LastAudioTrack(toc, index))
            : CRipChecksums();
        const Window window = t.CrcOfRange ? Window{0, uint64_t(t.Blocks) * kSectorBytes} : Window{t.WrittenFrom, t.WrittenTo};
        bool readAll = true;
        for (uint32_t b = 0; b < t.Blocks && readAll; b += static_cast<uint32_t>(perRead)) {
            if (progress && !progress->Progress(t.Track, b, t.Blocks)) {
                device.SetAudioReadMode(dev, false);
                return kVerifyCancelled;
            }
            const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(perRead), t.Blocks - b);
            readAll = ReadBlocks(reader, t.FirstLba + b, static_cast<int>(n), buffer.data());
            uint64_t begin = 0, end = 0;
            const uint64_t at = uint64_t(b) * kSectorBytes;
            if (readAll && window.Clip(at, uint64_t(n) * kSectorBytes, begin, end))
                sums.Add(buffer.data() + (begin - at), static_cast<size_t>(end - begin));
        }
        if (!readAll)
            v.Note = QStringLiteral("a read failed");
        else if (!t.HasCrc)
            v.Note = QStringLiteral("the log has no CRC for it");
        else
            v.Same = sums.Crc32() == t.Crc32 &&
                     (!t.HasAccurateRip || (sums.HasAccurateRip() && sums.AccurateRipV1() == t.AccurateRipV1 &&
                                            sums.AccurateRipV2() == t.AccurateRipV2));
        if (!v.Same && readAll && !FindDifference(reader, t, folder, v, progress)) {
            device.SetAudioReadMode(dev, false);
            return kVerifyCancelled;
        }
        if (readAll && sums.HasAccurateRip()) {
            int audioIndex = 0;
            for (int i = 0; i < index; ++i)
                audioIndex += toc.Entries[i].Audio ? 1 : 0;
            v.Database = database.TrackLine(audioIndex, sums.AccurateRipV1(), sums.AccurateRipV2()).trimmed();
        }
        if (verdicts.empty() && v.Database.isEmpty() && database.DiscLine() != QString() &&
            database.GetState() != lookup::CAccurateRipLookup::State::Off)
            v.Database = database.DiscLine();
        v.FileProblem = FileProblem(folder, t, log.Tracks);
        if (!v.FileProblem.isEmpty())
            v.Same = false;
        verdicts.push_back(v);
    }
    device.SetAudioReadMode(dev, false);
    return 0;
}

} // namespace extraction
