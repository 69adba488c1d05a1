// The rip log and the cue sheet of a recording of several tracks.
#include "extraction/RipLog.h"

#include "extraction/ReadLog.h"

#include "extraction/FileHash.h"
#include "extraction/RipChecksums.h"
#include "extraction/RipVerify.h"
#include "lookup/AccurateRipLookup.h"
#include "lookup/DiscIds.h"
#include "naming/FileNames.h"
#include "output/Id3Tags.h"
#include "output/SilenceTrimmer.h"
#include "platform/OutputFile.h"
#include "scsi/Msf.h"
#include "scsi/ReadModes.h"
#include "settings/SettingsTable.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>

namespace extraction {

const char* const kRipAllClean = "Every track was read without an error.";
const char* const kRipMayBeInexact =
    "Some reads failed and were cleared by a retry: the rip may be inexact (check the tracks above).";
const char* const kRipSuspicious =
    "Some positions never read the same way twice: the rip has suspicious positions (see the tracks above).";
const char* const kRipIncomplete = "Not every track was recorded: the rip is incomplete.";
const char* const kLogShaPrefix = "Log SHA-256: ";

QByteArray LogSha256(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex();
}

namespace {

constexpr int kMaxLogNumber = 999;   // "<title> (999).log" at most

QString CueTime(uint32_t blocks) { return MsfText(blocks, ':'); }

QString OnOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }

// A text a cue sheet can hold in double quotes.
QString Quoted(QString text)
{
    for (QChar& c : text)
        if (c == QLatin1Char('"'))
            c = QLatin1Char('\'');
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The FILE line of a file beside the sheet.
QString FileLine(const QString& path)
{
    const bool mp3 = path.endsWith(QLatin1String(".mp3"), Qt::CaseInsensitive);
    return QStringLiteral("FILE %1 %2").arg(Quoted(QFileInfo(path).fileName()),
                                            mp3 ? QStringLiteral("MP3") : QStringLiteral("WAVE"));
}

QString SenseText(const SenseInfo& s)
{
    QString text = QString::asprintf("%02X/%02X/%02X/%02X", s.ErrorCode, s.SenseKey, s.ASC, s.ASCQ);
    const QString name = (s.KeyName + QLatin1Char(' ') + s.ASCText).trimmed();
    if (!name.isEmpty())
        text += QStringLiteral(" (%1)").arg(name);
    return text;
}

RipDiscIds DiscIds(const TOCInfo& toc)
{
    std::vector<RipTocTrack> tracks;
    for (int i = 0; i < toc.TrackCount(); ++i)
        tracks.push_back({TrackLba(toc, i), toc.Entries[i].Audio != 0});
    return ComputeDiscIds(tracks, LeadOutLba(toc));
}

// The track's place among the disc's audio tracks (from 0).
int AudioIndex(const TOCInfo& toc, int index)
{
    int n = 0;
    for (int i = 0; i < index && i < toc.TrackCount(); ++i)
        n += toc.Entries[i].Audio ? 1 : 0;
    return n;
}

} // namespace

uint32_t TrackLba(const TOCInfo& toc, int index)
{
    // The table of contents keeps an audio entry's start as absolute time
    // (the drive's address + 150) and a data entry's as the address itself.
    const TOCEntry& e = toc.Entries[index];
    return static_cast<uint32_t>(std::max(0, e.Start.GetFrames() - (e.Audio ? kLbaOffset : 0)));
}

uint32_t TrackBlocks(const TOCInfo& toc, int index)
{
    const uint32_t lba = TrackLba(toc, index);
    uint32_t end = TrackLba(toc, index + 1);
    // An audio session ends with its lead-out, the next session's lead-in and pregap.
    if (index + 1 < toc.TrackCount() && toc.Entries[index].Audio && !toc.Entries[index + 1].Audio &&
        end >= lba + kSessionGapBlocks + 1)
        end -= kSessionGapBlocks;
    return end > lba ? end - lba : 0;
}

uint32_t LeadOutLba(const TOCInfo& toc) { return TrackLba(toc, toc.TrackCount()); }

QStringList DiscIdLines(const TOCInfo& toc)
{
    const RipDiscIds ids = DiscIds(toc);
    std::vector<lookup::TocTrack> tracks;
    for (int i = 0; i < toc.TrackCount(); ++i)
        tracks.push_back({TrackLba(toc, i), toc.Entries[i].Audio != 0});
    const lookup::LookupIds more = lookup::ComputeLookupIds(tracks, LeadOutLba(toc));
    QStringList l;
    l << QStringLiteral("AccurateRip id: %1").arg(QString::fromStdString(AccurateRipDiscName(ids)));
    l << QStringLiteral("freedb id: %1").arg(ids.FreedbId, 8, 16, QLatin1Char('0'));
    if (!more.MusicBrainzId.isEmpty())
        l << QStringLiteral("MusicBrainz disc id: %1").arg(more.MusicBrainzId)
          << QStringLiteral("MusicBrainz submission: %1").arg(more.MusicBrainzSubmitUrl);
    if (!more.CtdbTocId.isEmpty())
        l << QStringLiteral("CTDB TOC id: %1").arg(more.CtdbTocId);
    return l;
}

lookup::AccurateRipDisc AccurateRipDiscOf(const TOCInfo& toc)
{
    const RipDiscIds ids = DiscIds(toc);
    return {ids.AudioTracks, ids.AccurateRipId1, ids.AccurateRipId2, ids.FreedbId};
}

RipDisc DescribeRip(const QString& program, const CdRomDevice& dev, const TOCInfo& toc, uint8_t saveMode)
{
    RipDisc d;
    d.Program = program;
    d.Version = QStringLiteral(KALVO_VERSION_TEXT);
    d.Vendor = dev.m_VendorID.trimmed();
    d.Product = dev.m_ProductID.trimmed();
    d.Revision = dev.m_ProductVer.trimmed();
    d.ReadMode = dev.m_ReadModeName;
    if (d.ReadMode.isEmpty())
        if (const ReadModeInfo* mode = FindReadMode(dev.m_CDRType))
            d.ReadMode = QString::fromLatin1(mode->Name);
    d.SectorsPerRead = ClampSectorsPerRead(settings::SectorsPerRead.Read());
    d.Retries = settings::EnableRetryRead.Read() != 0;
    const output::SilenceSettings silence = output::SilenceSettings::FromProfile();
    d.TrimStart = silence.trimStart;
    d.TrimEnd = silence.trimEnd;
    d.Threshold = silence.threshold;
    d.SetSpeed = settings::EnableSpeed.Read() != 0;
    d.Speed = settings::ReadingSpeed.Read();
    d.SaveMode = saveMode;
    d.Reading = ReadOptions::FromProfile(dev);
    d.Toc = toc;
    if (d.Toc.TrackCount() > 0 && d.Toc.Entries[d.Toc.Last].Number == kWholeCdNumber) {
        // The Whole CD entry is written over the lead-out: the lead-out
        // starts after the last track again.
        d.Toc.Last = static_cast<uint8_t>(d.Toc.Last - 1);
        TOCEntry& leadOut = d.Toc.Entries[d.Toc.Last + 1];
        leadOut = TOCEntry();
        leadOut.Start.SetFrames(d.Toc.Entries[d.Toc.Last].End.GetFrames() + 1);
        leadOut.Audio = d.Toc.Entries[d.Toc.Last].Audio;   // counted as the track before it
    }
    for (int i = 0; i < kMaxTocEntries; ++i)
        d.PregapStart[i] = i < toc.TrackCount() ? TrackLba(toc, i) : 0;
    return d;
}

std::unique_ptr<CRipLog> CRipLog::Begin(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc,
                                         const QString& program, uint8_t saveMode, const QString& folder,
                                         const QString& defaultName, QString* existing)
{
    RipDisc disc = DescribeRip(program, dev, toc, saveMode);
    ReadDiscExtras(device, dev, disc);
    auto log = std::make_unique<CRipLog>();
    log->BeginDisc(folder, defaultName, disc);
    // An earlier rip's log and cue sheet are kept: this one takes the next free name.
    const QString name = log->m_Name;
    for (int n = 2; log->NameTaken(); ++n) {
        if (n > kMaxLogNumber) {
            if (existing)
                *existing = log->LogPath();
            return nullptr;
        }
        log->m_Name = QStringLiteral("%1 (%2)").arg(name).arg(n);
    }
    log->StartLookups();
    return log;
}

void CRipLog::BeginDisc(const QString& folder, const QString& defaultName, const RipDisc& disc)
{
    m_Folder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    m_Name = naming::BuildDiscName(disc.Toc.Title, defaultName);
    m_BaseName = m_Name;
    m_Disc = disc;
    m_Tracks.clear();
}

void CRipLog::StartLookups()
{
    const lookup::AccurateRipDisc disc = AccurateRipDiscOf(m_Disc.Toc);
    if (disc.AudioTracks > 0)
        m_AccurateRip = std::make_shared<lookup::CAccurateRipLookup>(disc);
}

void CRipLog::TrackDone(const TrackReport& report) { m_Tracks.push_back(report); }

bool CRipLog::ContinueEarlier()
{
    const QString logPath = m_Folder + m_BaseName + QStringLiteral(".log");
    RipLogContents earlier;
    QFile file(logPath);
    if (ReadRipLog(logPath, earlier, nullptr) != 0 || !earlier.HasOwnHash || !earlier.OwnHashMatches ||
        !file.open(QIODevice::ReadOnly))
        return false;
    const bool incomplete = file.readAll().contains(QByteArray("\n") + kRipIncomplete + "\n");
    if (!incomplete || earlier.AccurateRipId != QString::fromStdString(AccurateRipDiscName(DiscIds(m_Disc.Toc))))
        return false;
    for (const QString& target : {logPath, m_Folder + m_BaseName + QStringLiteral(".cue")}) {
        const int there = platform::CheckOutputName(QFile::encodeName(target).toStdString());
        if (there != 0 && there != EEXIST)
            return false;   // never a link or a special file
    }
    m_Name = m_BaseName;
    m_ReplaceOwn = true;
    return true;
}

bool CRipLog::BesideAnEarlierLog() const
{
    return m_Name != m_BaseName &&
           platform::CheckOutputName(QFile::encodeName(m_Folder + m_BaseName + QStringLiteral(".log")).toStdString()) != 0;
}

bool CRipLog::NameTaken() const
{
    for (const QString& target : {LogPath(), CuePath()})
        if (platform::CheckOutputName(QFile::encodeName(target).toStdString()) != 0)
            return true;
    return false;
}

QString CRipLog::Verdict() const
{
    // the worst of the tracks: missing, then suspicious, then cleared by a retry
    bool suspicious = false, cleared = false;
    for (const TrackReport& t : m_Tracks) {
        if (!t.Finished || t.ConversionFailed)
            return QString::fromLatin1(kRipIncomplete);
        suspicious = suspicious || !t.Read.Suspicious.empty();
        cleared = cleared || !t.ReadClean();
    }
    return QString::fromLatin1(suspicious ? kRipSuspicious : cleared ? kRipMayBeInexact : kRipAllClean);
}

QString CRipLog::LogText() const
{
    const RipDisc& d = m_Disc;
    const TOCInfo& toc = d.Toc;
    QStringList l;
    l << QStringLiteral("%1 %2 rip log").arg(d.Program, d.Version) << QString();
    l << QStringLiteral("Drive: %1 %2 %3").arg(d.Vendor, d.Product, d.Revision);
    l << QStringLiteral("Read mode: %1").arg(d.ReadMode);
    l << QStringLiteral("Sectors per read: %1").arg(d.SectorsPerRead);
    l << QStringLiteral("Retries: %1").arg(OnOff(d.Retries));
    l << QStringLiteral("Trimming: start %1, end %2, threshold %3").arg(OnOff(d.TrimStart), OnOff(d.TrimEnd)).arg(d.Threshold);
    l << QStringLiteral("Speed: %1").arg(d.SetSpeed ? QString::number(d.Speed) : QStringLiteral("as the drive chooses"));
    l << DiscReadLines(d.Reading, m_Tracks);
    l << QString();
    l << QStringLiteral("Disc: %1 / %2").arg(toc.Artist, toc.Title);
    if (!d.Catalog.isEmpty())
        l << QStringLiteral("Catalog: %1").arg(d.Catalog);
    l << DiscIdLines(toc);
    if (m_AccurateRip && !m_AccurateRip->DiscLine().isEmpty())
        l << m_AccurateRip->DiscLine();
    l << QString() << QStringLiteral("TOC");
    for (const TrackReport& t : m_Tracks)
        if (t.Track == 0)
            l << QString::asprintf("  00  start %8u  length %8u  audio  hidden, before track 1", t.FirstLba, t.Blocks);
    for (int i = 0; i < toc.TrackCount(); ++i) {
        const uint32_t lba = TrackLba(toc, i);
        QString line = QString::asprintf("  %02i  start %8u  length %8u  %s", i + 1, lba, TrackBlocks(toc, i),
                                         toc.Entries[i].Audio ? "audio" : "data");
        if (d.PregapStart[i] < lba)
            line += QString::asprintf("  pregap from %u", d.PregapStart[i]);
        l << line;
    }
    l << QStringLiteral("  lead-out %1").arg(LeadOutLba(toc));

    for (const TrackReport& t : m_Tracks) {
        l << QString() << QString::asprintf("Track %02u", t.Track);
        l << QStringLiteral("  File: %1").arg(QFileInfo(t.Path).fileName());
        l << QStringLiteral("  Range: %1 to %2 (%3 blocks)").arg(t.FirstLba).arg(t.FirstLba + t.Blocks - (t.Blocks ? 1 : 0)).arg(t.Blocks);
        if (t.Track >= 1 && !d.Isrc[t.Track - 1].isEmpty())
            l << QStringLiteral("  ISRC: %1").arg(d.Isrc[t.Track - 1]);
        int cleared = 0;
        for (const ReadFailure& f : t.Failures)
            cleared += f.Cleared ? 1 : 0;
        l << (t.Failures.empty() ? QStringLiteral("  Possible reading errors: none")
                                 : QStringLiteral("  Possible reading errors: %1 (%2 cleared by a retry)")
                                       .arg(t.Failures.size()).arg(cleared));
        for (const ReadFailure& f : t.Failures)
            l << QStringLiteral("    LBA %1 (%2 blocks), try %3: sense %4, %5")
                     .arg(f.Lba).arg(f.Blocks).arg(f.Attempt).arg(SenseText(f.Sense),
                          f.Cleared ? QStringLiteral("cleared") : QStringLiteral("not cleared"));
        if (!t.Finished) {
            l << QStringLiteral("  Not recorded to its end");
            continue;
        }
        // The checksums are those of the track as read; a trimmed file's own follows.
        if (t.Trimmed())
            l << QStringLiteral("  Written: bytes %1 to %2 of %3 (silence trimmed, %4 samples cut)")
                     .arg(t.LeadingTrimmed).arg(t.ReadBytes - t.TrailingTrimmed).arg(t.ReadBytes)
                     .arg((t.LeadingTrimmed + t.TrailingTrimmed) / 4);
        l << (t.HasCrc ? QStringLiteral("  CRC-32: %1").arg(t.Crc32, 8, 16, QLatin1Char('0'))
                       : QStringLiteral("  CRC-32: unknown (the checksums could not be told)"));
        if (t.Trimmed())
            l << (t.HasFileCrc ? QStringLiteral("  File CRC-32: %1").arg(t.FileCrc32, 8, 16, QLatin1Char('0'))
                               : QStringLiteral("  File CRC-32: unknown (the written length could not be matched)"));
        if (t.HasAccurateRip)
            l << QStringLiteral("  AccurateRip v1: %1").arg(t.AccurateRipV1, 8, 16, QLatin1Char('0'))
              << QStringLiteral("  AccurateRip v2: %1").arg(t.AccurateRipV2, 8, 16, QLatin1Char('0'));
        if (t.HasAccurateRip && m_AccurateRip && t.Track >= 1) {
            const QString line = m_AccurateRip->TrackLine(AudioIndex(toc, t.Track - 1), t.AccurateRipV1, t.AccurateRipV2);
            if (!line.isEmpty())
                l << line;
        }
        if (!t.HasAccurateRip)
            l << QStringLiteral("  AccurateRip: none (%1)")
                     .arg(t.Track == 0     ? QStringLiteral("AccurateRip knows no hidden track")
                          : !t.WholeTrack ? QStringLiteral("not the whole track")
                                          : QStringLiteral("the checksums could not be told"));
        for (const QString& line : TrackReadLines(t))
            l << QStringLiteral("  ") + line;
        if (t.ConversionFailed)
            l << QStringLiteral("  MP3: not made (the conversion did not finish)");
        if (t.HasFileHash)
            l << QStringLiteral("  SHA-256: %1 (%2 bytes)").arg(QString::fromLatin1(t.FileSha256)).arg(t.FileSize);
    }
    l << QString() << Verdict();
    // The log's own checksum, of every byte above its line: an edit shows.
    const QByteArray text = (l.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    return QString::fromUtf8(text) + QStringLiteral("%1%2\n").arg(QLatin1String(kLogShaPrefix),
                                                                    QString::fromLatin1(LogSha256(text)));
}

QString CRipLog::CueText() const
{
    const RipDisc& d = m_Disc;
    const TOCInfo& toc = d.Toc;
    QStringList l;
    l << QStringLiteral("REM COMMENT \"%1 %2\"").arg(d.Program, d.Version);
    l << QStringLiteral("REM DISCID %1").arg(DiscIds(toc).FreedbId, 8, 16, QLatin1Char('0')).toUpper();
    const bool trimmed = std::any_of(m_Tracks.begin(), m_Tracks.end(), [](const TrackReport& t) { return t.Trimmed(); });
    if (trimmed)
        l << QStringLiteral("REM COMMENT \"Silence was trimmed from the files: this sheet does not rebuild the disc\"");
    if (!d.Catalog.isEmpty())
        l << QStringLiteral("CATALOG %1").arg(d.Catalog);
    // titles the program made up are no titles of the disc
    const bool artist = !output::IsDefaultTitle(toc.Artist);
    if (artist)
        l << QStringLiteral("PERFORMER %1").arg(Quoted(toc.Artist));
    if (!output::IsDefaultTitle(toc.Title))
        l << QStringLiteral("TITLE %1").arg(Quoted(toc.Title));
    const TrackReport* previous = nullptr;
    for (int i = 0; i < toc.TrackCount(); ++i) {
        if (!toc.Entries[i].Audio) {
            l << DataTrackLines(i);
            previous = nullptr;
            continue;
        }
        const auto report = std::find_if(m_Tracks.begin(), m_Tracks.end(),
                                         [&](const TrackReport& r) { return r.Track == i + 1 && r.Finished; });
        if (report == m_Tracks.end())
            continue;
        const TrackReport& t = *report;
        const uint32_t start = TrackLba(toc, i);
        // A hidden track is track 1's INDEX 00, in its own file.
        const auto hidden = i == 0 ? std::find_if(m_Tracks.begin(), m_Tracks.end(),
                                                  [](const TrackReport& r) { return r.Track == 0 && r.Finished; })
                                   : m_Tracks.end();
        const uint32_t pregap = std::min(d.PregapStart[i], start);
        // The pregap lies at the end of the file before when that file holds
        // the whole track before, untrimmed; otherwise no file holds it.
        if (hidden != m_Tracks.end())
            previous = &*hidden;
        const uint32_t pregapFrom = hidden != m_Tracks.end() ? hidden->FirstLba : pregap;
        const bool pregapInPrevious = previous && previous->Track == t.Track - 1 && previous->WholeTrack &&
                                      !previous->Trimmed() && pregapFrom < start && pregapFrom >= previous->FirstLba;
        const QString file = FileLine(t.Path);
        if (!pregapInPrevious)
            l << file;
        else if (hidden != m_Tracks.end())
            l << FileLine(hidden->Path);
        l << QStringLiteral("  TRACK %1 AUDIO").arg(toc.FirstNumber + i, 2, 10, QLatin1Char('0'));
        QString flags;
        if (toc.Entries[i].Control & 0x02)
            flags += QStringLiteral(" DCP");
        if (toc.Entries[i].Control & 0x01)
            flags += QStringLiteral(" PRE");
        if (!flags.isEmpty())
            l << QStringLiteral("    FLAGS") + flags;
        if (!output::IsDefaultTitle(toc.Entries[i].Title))
            l << QStringLiteral("    TITLE %1").arg(Quoted(toc.Entries[i].Title));
        if (artist)
            l << QStringLiteral("    PERFORMER %1").arg(Quoted(toc.Artist));
        if (!d.Isrc[i].isEmpty())
            l << QStringLiteral("    ISRC %1").arg(d.Isrc[i]);
        if (hidden != m_Tracks.end() && pregapInPrevious) {
            l << QStringLiteral("    INDEX 00 %1").arg(CueTime(0)) << file;
        } else if (pregapInPrevious) {
            l << QStringLiteral("    INDEX 00 %1").arg(CueTime(pregap - previous->FirstLba)) << file;
        } else {
            // silence in place of a pregap no file holds (before track 1: the blocks before it)
            const uint32_t silence = i == 0 ? start : start - pregap;
            if (silence > 0 && t.FirstLba == start)
                l << QStringLiteral("    PREGAP %1").arg(CueTime(silence));
        }
        l << QStringLiteral("    INDEX 01 %1").arg(CueTime(0));
        if (t.WholeTrack && t.LeadingTrimmed == 0)
            for (size_t k = 0; k < d.Indexes[i].size(); ++k)
                l << QStringLiteral("    INDEX %1 %2").arg(int(k) + 2, 2, 10, QLatin1Char('0')).arg(CueTime(d.Indexes[i][k] - start));
        previous = &t;
    }
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// A data track stays in the sheet, in no file: where it starts after the
// audio before it (the gap between two sessions) and how long it is.
QStringList CRipLog::DataTrackLines(int i) const
{
    const TOCInfo& toc = m_Disc.Toc;
    QStringList l;
    uint32_t gap = 0;
    if (i > 0)
        gap = TrackLba(toc, i) - std::min(TrackLba(toc, i), TrackLba(toc, i - 1) + TrackBlocks(toc, i - 1));
    if (i > 0 && toc.Entries[i - 1].Audio && gap >= kSessionGapBlocks)
        l << QStringLiteral("REM SESSION 02");
    l << QStringLiteral("  TRACK %1 MODE1/2352").arg(toc.FirstNumber + i, 2, 10, QLatin1Char('0'));
    // after audio a loader would take the gap of a second session unless told
    if (gap > 0 || (i > 0 && toc.Entries[i - 1].Audio))
        l << QStringLiteral("    PREGAP %1").arg(CueTime(gap));
    l << QStringLiteral("    REM LENGTH %1").arg(CueTime(TrackBlocks(toc, i)));
    return l;
}

int CRipLog::EndDisc(QString* error)
{
    // the database's answer, with the window still painting meanwhile
    if (m_AccurateRip)
        m_AccurateRip->WaitKeepingEvents();
    struct Output {
        QString path;
        QString text;
    };
    // The files as they lie now (tags such as the album's gain go in after the tracks).
    for (TrackReport& t : m_Tracks)
        if (t.Finished) {
            FileHash hash;
            t.HasFileHash = HashFile(t.Path, hash) == HashResult::Ok;
            t.FileSha256 = hash.Sha256;
            t.FileSize = hash.Size;
        }
    // A run killed between the two files left this very cue sheet without
    // its log: the two take the disc's own name after all.
    const QString baseCue = m_Folder + m_BaseName + QStringLiteral(".cue");
    if (m_Name != m_BaseName && !BesideAnEarlierLog()) {
        QFile cue(baseCue);
        if (platform::CheckOutputName(QFile::encodeName(baseCue).toStdString()) == EEXIST && cue.open(QIODevice::ReadOnly) &&
            cue.readAll() == CueText().toUtf8()) {
            m_Name = m_BaseName;
            m_ReplaceOwn = true;
        }
    }
    // The log goes last: once it stands, everything it vouches for does.
    const Output outputs[] = {{CuePath(), CueText()}, {LogPath(), LogText()}};
    for (const Output& o : outputs) {
        // Never through a link, never over another file (but this rip's own
        // log, when it goes on with an interrupted one).
        const QByteArray bytes = o.text.toUtf8();
        const int written = platform::WriteNewFile(QFile::encodeName(o.path).toStdString(), bytes.constData(),
                                                   static_cast<size_t>(bytes.size()), m_ReplaceOwn);
        if (written != 0) {
            if (error)
                *error = QStringLiteral("can't write %1: %2")
                             .arg(o.path, QString::fromStdString(platform::OutputErrorText(written)));
            // A cue sheet just put there without its log would look like a finished rip's.
            if (&o != &outputs[0] && !m_ReplaceOwn)
                QFile::remove(outputs[0].path);
            return -1;
        }
    }
    return 0;
}

} // namespace extraction
