#include "RipSession.h"

#include "ConsoleWindows.h"
#include "RipResume.h"
#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"
#include "devices/BusScan.h"
#include "devices/DriveImage.h"
#include "devices/DriveMapProbe.h"
#include "discinfo/CdTextTitles.h"
#include "discinfo/DiscInfo.h"
#include "discinfo/MusicBrainzTitles.h"
#include "extraction/AlbumGain.h"
#include "extraction/OutputFolder.h"
#include "extraction/EncoderPool.h"
#include "extraction/OffsetDetection.h"
#include "extraction/ReadOffset.h"
#include "lookup/AccurateRipLookup.h"
#include "extraction/ReadLog.h"
#include "extraction/HiddenTrack.h"
#include "extraction/RipLog.h"
#include "extraction/RipVerify.h"
#include "extraction/TrackExtractor.h"
#include "lookup/LookupSwitch.h"
#include "lookup/MusicBrainzLookup.h"
#include "naming/FileNames.h"
#include "naming/RepeatedNames.h"
#include "output/Mp3Encoder.h"
#include "platform/Mci.h"
#include "platform/OutputFile.h"
#include "scsi/AspiBinding.h"
#include "scsi/AspiDevice.h"
#include "scsi/ReadModes.h"
#include "settings/SettingsTable.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>

namespace {

struct ResultText {
    int result;
    const char* text;
};
const ResultText kResultTexts[] = {
    {extraction::kRecordCancel, "cancelled"},
    {extraction::kRecordCancelAll, "interrupted"},
    {extraction::kRecordError, "the drive is not ready or a read failed for good"},
    {extraction::kRecordCreateWavFailed, "can't create the WAV file"},
    {extraction::kRecordTestReadFailed, "the drive refuses to read audio with its read mode"},
    {extraction::kRecordMp3InitFailed, "can't start the MP3 encoder"},
    {extraction::kRecordMp3EncodeFailed, "MP3 encoding failed"},
    {extraction::kRecordMp3CloseFailed, "can't close the MP3 file"},
    {extraction::kRecordFlacInitFailed, "can't start the FLAC encoder"},
    {extraction::kRecordFlacEncodeFailed, "FLAC encoding failed"},
    {extraction::kRecordFlacCloseFailed, "can't close the FLAC file"},
};

// Every asked track was written, but secure reading could not prove all of it.
constexpr int kExitSuspicious = 3;

QString ReadModeName(const CdRomDevice& d)
{
    if (!d.m_ReadModeName.isEmpty())
        return d.m_ReadModeName;
    const ReadModeInfo* mode = FindReadMode(d.m_CDRType);
    return mode ? QString::fromLatin1(mode->Name) : QStringLiteral("?");
}

int Fail(const QString& line)
{
    std::fflush(stdout);
    std::fprintf(stderr, "kalvo-rip: %s\n", Shown(line).constData());
    return 1;
}

class CRip {
public:
    explicit CRip(const RipOptions& o) : m_Options(o), m_Boxes(o.verbose), m_Trace(o.verbose),
        m_Windows(isatty(STDERR_FILENO) == 1, o.verbose) {}
    int Run();

private:
    int SetUpDrives();
    int List();
    int ReadDisc(const CdRomDevice& dev);
    int LookUpMusicBrainz(TitleSource& source);
    static void PrintCdText(const CdTextInfo& text, const TOCInfo& toc);
    void PrintToc() const;
    int RecordTracks(const CdRomDevice& dev);
    int Verify(const CdRomDevice& dev);
    int FindOffset(const CdRomDevice& dev);
    QString LastBox(const QString& fallback) { const QString t = m_Boxes.TakeLast(); return t.isEmpty() ? fallback : t; }

    const RipOptions& m_Options;
    CConsoleBoxes m_Boxes;
    CConsoleTrace m_Trace;
    CConsoleWindows m_Windows;
    aspi::CVirtualHost m_Host;
    aspi::DrivePtr m_ImageDrive;
    std::unique_ptr<aspi::CScopedConfiguration> m_Installed;
    CBusTables m_Tables;
    AspiDevice m_Device;
    TOCInfo m_Toc;
    std::optional<lookup::MbRelease> m_Release;   // the titles' release
    QString m_DiscId;
};

int CRip::SetUpDrives()
{
    if (!m_Options.image.isEmpty()) {
        std::string error;
        const aspi::DiscPtr disc = aspi::LoadCueSheet(m_Options.image.toStdString(), &error);
        if (!disc)
            return Fail(QString::fromStdString(error));
        if (!error.empty())   // loaded, with something it had to leave out
            std::fprintf(stderr, "kalvo-rip: %s: %s\n", m_Options.image.toUtf8().constData(), error.c_str());
        m_ImageDrive = m_Host.AddDrive(disc);
        m_ImageDrive->SetSound(false);   // the tool never plays; the pregap search seeks
        m_Installed = std::make_unique<aspi::CScopedConfiguration>(m_Host);
    }
    g_SendASPI32Command = aspi::SendCommand;
    platform::SetMciPassThrough(aspi::SendCommand);
    const uint32_t info = aspi::GetSupportInfo();
    const uint8_t count = (info >> 8) == SS_COMP ? static_cast<uint8_t>(info & 0xFF) : 0;
    RefreshDriveMap(count, aspi::GetDeviceNode);
    m_Tables.m_HostAdapterCount = count;
    ScanBus(m_Tables, nullptr);
    if (m_Tables.m_CdRomCount == 0)
        return Fail("no CD-ROM drive found");
    return 0;
}

int CRip::List()
{
    for (uint8_t i = 0; i < m_Tables.m_CdRomCount; ++i) {
        const CdRomDevice& d = m_Tables.m_CdRoms[i];
        TOCInfo toc;
        QString disc = QStringLiteral("no disc");
        if (m_Device.ReadTOC(d, toc) == 1) {
            int audio = 0;
            for (int t = 0; t < toc.TrackCount(); ++t)
                audio += toc.Entries[t].Audio ? 1 : 0;
            // at the drive's addresses: an enhanced CD's data session is not 150 blocks short
            const MSF length = MSF::FromFrames(static_cast<int32_t>(extraction::LeadOutLba(toc) - extraction::TrackLba(toc, 0)));
            disc = QStringLiteral("%1 tracks (%2 audio), %3").arg(toc.TrackCount()).arg(audio).arg(length.FormatString());
        }
        CdTextInfo text;
        if (toc.IsValid())
            m_Device.ReadCdText(d, text);
        m_Boxes.TakeLast();
        // A virtual drive names its image: several look alike otherwise.
        const QString image = DriveImage(aspi::GetDeviceImage, d.m_HA, d.m_Target, d.m_LUN);
        std::printf("%c:  %s %s %s  (%u:%u:%u)%s  read mode %s  disc: %s\n", d.m_DriveLetter,
                    Shown(d.m_VendorID.trimmed()).constData(), Shown(d.m_ProductID.trimmed()).constData(),
                    Shown(d.m_ProductVer.trimmed()).constData(), d.m_HA, d.m_Target, d.m_LUN,
                    image.isEmpty() ? "" : ("  image: " + Shown(image)).constData(),
                    Shown(ReadModeName(d)).constData(), Shown(disc).constData());
        if (toc.IsValid() && toc.TrackCount() > 0)
            for (const QString& line : extraction::DiscIdLines(extraction::DescribeRip(QString(), d, toc, 0).Toc))
                std::printf("    %s\n", Shown(line).constData());
        PrintCdText(text, toc);
    }
    return 0;
}

// The disc's performer and title, then one line per track that has a text.
void CRip::PrintCdText(const CdTextInfo& text, const TOCInfo& toc)
{
    if (text.Empty())
        return;
    TOCInfo titles = toc;
    titles.Artist.clear();
    titles.Title.clear();
    for (TOCEntry& e : titles.Entries)
        e.Title.clear();
    ApplyCdText(titles, text);
    const auto shown = [](const QString& t) { return t.isEmpty() ? QByteArray("?") : Shown(t); };
    std::printf("    CD-Text: %s / %s\n", shown(titles.Artist).constData(), shown(titles.Title).constData());
    for (int i = 0; i < titles.TrackCount(); ++i)
        if (!titles.Entries[i].Title.isEmpty())
            std::printf("      %02i  %s\n", i + 1, Shown(titles.Entries[i].Title).constData());
}

int CRip::ReadDisc(const CdRomDevice& dev)
{
    if (m_Device.ReadTOC(dev, m_Toc) != 1 || m_Toc.TrackCount() == 0)
        return Fail(LastBox("can't read the table of contents"));
    CdTextInfo text;
    m_Device.ReadCdText(dev, text);
    ReadMediaIdentity(dev.m_DriveLetter, m_Toc.MediaIdentity);
    TitleSource source = TitleSource::None;
    LookupTitles(m_Toc, text, source);
    m_Boxes.TakeLast();
    if (source != TitleSource::Database && m_Options.verify.isEmpty() && !m_Options.findOffset)
        if (const int r = LookUpMusicBrainz(source))
            return r;
    platform::TraceTo(&m_Trace, "%s", TitleSourceLine(source));
    if (m_Options.storeTitles && m_Options.verify.isEmpty() && source != TitleSource::Database &&
        source != TitleSource::None) {
        if (m_Toc.MediaIdentity == QLatin1String(kUnknownIdentity) || !StoreDiscInfo(m_Toc, m_Toc.TrackCount()))
            return Fail(LastBox("can't store the titles in cdplayer.ini"));
        std::printf("Titles stored in cdplayer.ini\n");
    }
    return 0;
}

// Titles from MusicBrainz for a disc cdplayer.ini has no section for: one
// release is taken, of several the one --release names (listed without it).
int CRip::LookUpMusicBrainz(TitleSource& source)
{
    m_DiscId = MusicBrainzDiscIdOf(m_Toc);
    if (m_DiscId.isEmpty())
        return 0;
    lookup::CMusicBrainzLookup mb(m_DiscId);
    mb.Wait();
    if (!mb.FailureLine().isEmpty()) {
        std::printf("%s\n", mb.FailureLine().toUtf8().constData());
        return 0;
    }
    const std::vector<lookup::MbRelease>& releases = mb.Releases();
    if (releases.empty())
        return 0;
    size_t chosen = 0;
    if (releases.size() > 1 || m_Options.release > 1) {
        if (m_Options.release < 1 || size_t(m_Options.release) > releases.size()) {
            std::printf("MusicBrainz knows %zu releases of this disc:\n", releases.size());
            for (size_t i = 0; i < releases.size(); ++i)
                std::printf("  %zu  %s\n", i + 1, Shown(lookup::ReleaseChoiceText(releases[i])).constData());
            return Fail(m_Options.release < 1 ? QStringLiteral("choose one with --release N")
                                              : QStringLiteral("there is no release %1").arg(m_Options.release));
        }
        chosen = size_t(m_Options.release) - 1;
    }
    m_Release = releases[chosen];
    if (ApplyMusicBrainzRelease(m_Toc, *m_Release))
        source = TitleSource::MusicBrainz;
    return 0;
}

void CRip::PrintToc() const
{
    std::printf("Disc: %s / %s\n", Shown(m_Toc.Artist).constData(), Shown(m_Toc.Title).constData());
    for (int i = 0; i < m_Toc.TrackCount(); ++i) {
        const TOCEntry& e = m_Toc.Entries[i];
        std::printf("  %02i  %s  %s  %s  %s\n", i + 1,
                    MSF::FromFrames(static_cast<int32_t>(extraction::TrackLba(m_Toc, i))).FormatString().toUtf8().constData(),
                    e.Length.FormatString().toUtf8().constData(), e.Audio ? "audio" : "data ",
                    Shown(e.Title).constData());
    }
    std::fflush(stdout);
}

int CRip::RecordTracks(const CdRomDevice& dev)
{
    std::vector<int> tracks = m_Options.tracks;
    const bool hiddenAsked = m_Options.allTracks || std::find(tracks.begin(), tracks.end(), 0) != tracks.end();
    const uint32_t hidden = hiddenAsked ? extraction::FindHiddenTrack(m_Device, dev, m_Toc) : 0;
    m_Boxes.TakeLast();
    if (m_Options.allTracks) {
        tracks.clear();
        if (hidden)
            tracks.push_back(0);
        for (int i = 0; i < m_Toc.TrackCount(); ++i)
            if (m_Toc.Entries[i].Audio)
                tracks.push_back(i + 1);
        if (tracks.empty())
            return Fail("the disc has no audio tracks");
    }
    if (hidden && std::find(tracks.begin(), tracks.end(), 0) != tracks.end()) {
        std::printf("  00  00:00.00  %s  audio  (hidden track before track 1)\n",
                    MSF::FromFrames(static_cast<int32_t>(hidden)).FormatString().toUtf8().constData());
        std::fflush(stdout);
    }
    for (int t : tracks) {
        if (t == 0 && !hidden)
            return Fail("the disc has no hidden track before track 1");
        if (t == 0)
            continue;
        if (t > m_Toc.TrackCount())
            return Fail(QStringLiteral("there is no track %1 (the disc has %2)").arg(t).arg(m_Toc.TrackCount()));
        if (!m_Toc.Entries[t - 1].Audio)
            return Fail(QStringLiteral("track %1 is a data track").arg(t));
    }

    QString folder = m_Options.out.isEmpty() ? settings::DefaultSavePath.Read() : m_Options.out;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QFileInfo folderInfo(folder);
    if (!folderInfo.exists() && !QFileInfo(folder.chopped(1)).exists())
        return Fail(QStringLiteral("%1 does not exist").arg(folder));
    if (!folderInfo.isDir())
        return Fail(QStringLiteral("%1 is not a folder").arg(folder));
    if (::access(folder.toUtf8().constData(), W_OK) != 0)
        return Fail(QStringLiteral("can't write into %1").arg(folder));

    const int mode = m_Options.mode >= 0 ? m_Options.mode : std::clamp(settings::SaveMode.Read(), 0, settings::kSaveModeFlac);
    const int bitrate = m_Options.bitrate > 0 ? m_Options.bitrate : settings::MP3Bitrate.Read();
    const int namingMode = settings::FilenameMode.Read();
    const QString defaultName = settings::DefaultSaveName.Read();
    const bool startDrive = settings::StartDrive.Read() != 0;
    const bool encoded = extraction::EncodedWhileRead(mode);

    // Every file's name before the first read: a repeated one is numbered,
    // and none replaces a file that is there.
    std::vector<QString> names;
    for (int t : tracks)
        names.push_back(naming::BuildTrackName(namingMode, defaultName, t - 1, m_Toc));
    naming::NumberRepeatedNames(names);
    CConsoleTrace always(true);   // what an interrupted run left is said even without --verbose
    extraction::RemoveLeftovers(folder, &always);
    std::vector<QString> paths;
    std::vector<TrackPlan> plans;   // what an interrupted run into this folder left whole is kept
    for (size_t i = 0; i < tracks.size(); ++i) {
        const QString path = naming::BuildTrackPath(folder, names[i]);
        if (path.isEmpty())
            return Fail(QStringLiteral("the path of track %1 is too long for the system").arg(tracks[i]));
        plans.push_back(PlanTrack(m_Device, dev, m_Toc, tracks[i], mode, path, CMp3Encoder::Mp3PathFor(path)));
        m_Boxes.TakeLast();
        if (plans.back().Step == TrackStep::Refuse)
            return Fail(plans.back().Refusal);
        paths.push_back(path);
    }

    // Several tracks, or every audio track of the disc: the rip log and the
    // cue sheet, which never replace a file either.
    bool everyAudioTrack = true;
    for (int i = 0; i < m_Toc.TrackCount(); ++i)
        if (m_Toc.Entries[i].Audio && std::find(tracks.begin(), tracks.end(), i + 1) == tracks.end())
            everyAudioTrack = false;
    std::unique_ptr<extraction::CRipLog> log;
    if ((tracks.size() > 1 || everyAudioTrack) && settings::WriteLogAndCue.Read() != 0) {
        QString existing;
        log = extraction::CRipLog::Begin(m_Device, dev, m_Toc, QStringLiteral("kalvo-rip"), static_cast<uint8_t>(mode),
                                         folder, defaultName, &existing);
        m_Boxes.TakeLast();
        if (!log)
            return Fail(QStringLiteral("%1 exists; kalvo-rip never overwrites a file").arg(existing));
        log->ContinueEarlier();   // one log for an interrupted rip and this run
    }
    int tracksWritten = 0;
    int keptWhole = 0;   // of them, left whole by an interrupted run
    QStringList kept;    // for the line that says so
    auto sayKept = [&] {
        if (!kept.isEmpty())
            std::printf("Went on with an interrupted rip: %s kept from it%s\n",
                        qPrintable((kept.size() == 1 ? QStringLiteral("track ") : QStringLiteral("tracks ")) + kept.join(", ")),
                        keptWhole == tracksWritten ? "" : ", the rest recorded now");
    };
    // The reports go into the log in the order of the tracks, whenever their encoding ends.
    std::map<int, extraction::TrackReport> reports;
    auto endLog = [&] {
        const bool nothingNew = keptWhole > 0 && keptWhole == tracksWritten;
        sayKept();
        kept.clear();
        if (!log)
            return 0;
        if (nothingNew && log->BesideAnEarlierLog()) {
            std::printf("Every track was there already: the earlier log stands\n");
            std::fflush(stdout);
            return 0;
        }
        for (int t : tracks)
            if (reports.count(t))
                log->TrackDone(reports[t]);
        QString why;
        if (log->EndDisc(&why) != 0)
            return Fail(why);
        std::printf("Log -> %s\nCue sheet -> %s\n%s\n", Shown(log->LogPath()).constData(),
                    Shown(log->CuePath()).constData(), Shown(log->Verdict()).constData());
        std::fflush(stdout);
        return 0;
    };
    auto resultText = [](int result) {
        QString text = QStringLiteral("failed");
        for (const ResultText& r : kResultTexts)
            if (r.result == result)
                text = r.text;
        return text;
    };

    extraction::CTrackExtractor extractor(m_Device, dev, m_Toc, settings::EnableRetryRead.Read() != 0, m_Windows,
                                          &m_Trace, nullptr);
    extractor.SetReplaceFiles(false);
    extraction::ReadOptions reading = extractor.GetReadOptions();
    if (m_Options.readMethod >= 0)
        reading.Method = static_cast<extraction::ReadMethod>(m_Options.readMethod);
    if (m_Options.offsetGiven) {
        reading.Offset = m_Options.offset;
        reading.OffsetFromRun = true;
        reading.StoredOffsetBad = false;
    }
    extractor.SetReadOptions(reading);
    if (log)
        log->SetReadOptions(reading);
    // Several tracks to MP3 or FLAC: the encoders work on every core while the drive reads on.
    std::unique_ptr<extraction::CEncoderPool> pool;
    if (encoded && tracks.size() > 1)
        pool = std::make_unique<extraction::CEncoderPool>(extraction::EncoderWorkers(settings::EncoderThreads.Read()));
    extraction::CAlbumGain album;
    if (tracks.size() > 1)
        extractor.SetAlbumGain(&album);
    extractor.SetEncoderPool(pool.get());
    m_Windows.SetEncoderPool(pool.get());

    struct Pending {
        int track;
        int readErrors;
    };
    std::map<int, Pending> pending;   // by pool job
    QString failure;                  // the first track that failed, and why
    size_t suspicious = 0;   // positions secure reading could not prove
    auto written = [&](int t, const QString& file, int readErrors, const extraction::TrackReport& report) {
        ++tracksWritten;
        const size_t doubtful = report.Read.Suspicious.size();
        suspicious += doubtful;
        QString notes;
        if (readErrors > 0)
            notes += QStringLiteral(" (%1 possible reading errors)").arg(readErrors);
        if (doubtful > 0)
            notes += QStringLiteral(" (%1)").arg(extraction::CopyVerdict(report));
        std::printf("Track %02i -> %s%s\n", t, Shown(file).constData(), Shown(notes).constData());
        for (size_t i = 0; i < doubtful && i < 10; ++i)
            std::printf("  suspicious position %s\n", extraction::SuspiciousText(report, i).toUtf8().constData());
        std::fflush(stdout);
    };
    auto collect = [&] {
        for (extraction::CEncoderPool::Result& r : pool->TakeFinished()) {
            const Pending p = pending[r.Id];
            pending.erase(r.Id);
            reports[p.track] = r.Report;
            if (!r.Job->TagProblem().isEmpty())
                platform::TraceTo(&m_Trace, "%s", r.Job->TagProblem().toUtf8().constData());
            if (r.Status == 1) {
                album.Add(r.Job->Path(), r.Job->TakeMeter());
                written(p.track, r.Job->Path(), p.readErrors, r.Report);
            } else if (failure.isEmpty()) {
                const QString why = r.Job->ErrorText().isEmpty() ? resultText(r.Status) : r.Job->ErrorText();
                failure = QStringLiteral("track %1: %2").arg(p.track).arg(why);
            }
        }
    };

    bool first = true;
    for (size_t i = 0; i < tracks.size(); ++i) {
        const int t = tracks[i];
        const QString& path = paths[i];
        const QString mp3 = CMp3Encoder::Mp3PathFor(path);
        const TrackPlan& plan = plans[i];
        if (plan.Step == TrackStep::Kept) {
            reports[t] = plan.Report;
            kept << QStringLiteral("%1").arg(t, 2, 10, QLatin1Char('0'));
            ++tracksWritten;
            ++keptWhole;
            std::printf("Track %02i -> %s (kept)\n", t, Shown(plan.Report.Path).constData());
            std::fflush(stdout);
            continue;
        }

        const bool wait = startDrive && (first || mode == extraction::SaveWavThenMp3 || mode == extraction::SaveWavThenMp3DeleteWav);
        first = false;
        const MSF end = t ? m_Toc.Entries[t - 1].Length : MSF::FromFrames(static_cast<int32_t>(hidden));
        output::Mp3Tags tags = output::Mp3TagsFor(m_Toc, t - 1);
        if (m_Release)
            AddMusicBrainzTags(tags, *m_Release, tags.Track - 1, m_DiscId);
        int result = 0;
        if (plan.Step == TrackStep::Convert) {
            kept << QStringLiteral("%1 (its MP3 made now)").arg(t, 2, 10, QLatin1Char('0'));
            extractor.ConvertKept(plan.Report, static_cast<uint8_t>(mode), static_cast<uint16_t>(bitrate), tags);
        } else {
            result = extractor.RecordTrack(path, MSF(0, 0, 0), end, static_cast<uint8_t>(t), static_cast<uint8_t>(mode),
                                           wait, static_cast<uint16_t>(bitrate), tags);
        }
        if (pool && extractor.LastPoolJob() != 0 && result >= 0) {
            pending[extractor.LastPoolJob()] = {t, result};
            collect();
            continue;
        }
        reports[t] = extractor.LastReport();
        if (result < 0) {
            QString why = resultText(result);
            if (!extractor.LastReport().Error.isEmpty())
                why += QStringLiteral(": ") + extractor.LastReport().Error;
            failure = QStringLiteral("track %1: %2").arg(t).arg(LastBox(why));
            break;
        }
        if ((mode == extraction::SaveWavThenMp3 || mode == extraction::SaveWavThenMp3DeleteWav) && !QFileInfo::exists(mp3)) {
            ++tracksWritten;   // the WAV file stands
            failure = QStringLiteral("track %1: %2").arg(t).arg(LastBox("the WAV to MP3 conversion failed"));
            break;
        }
        written(t, mode == extraction::SaveWav || mode == extraction::SaveWavThenMp3 ? path : extractor.LastReport().Path,
                result, extractor.LastReport());
        if (mode == extraction::SaveWavThenMp3) {
            std::printf("Track %02i -> %s\n", t, Shown(mp3).constData());
            std::fflush(stdout);
        }
    }

    if (pool) {
        // Cancel All (Ctrl+C) stops the encoders too: what they held is removed.
        if (g_RipInterrupted)
            pool->CancelAll();
        while (!pool->Wait(100)) {
            if (g_RipInterrupted)
                pool->CancelAll();
            m_Windows.DrawEncoding();
            collect();
        }
        collect();
        m_Windows.EndEncoding();
        if (g_RipInterrupted && failure.isEmpty())
            failure = resultText(extraction::kRecordCancelAll);
    }
    if (failure.isEmpty() && album.Tracks() > 1)
        for (const QString& f : album.Write())
            platform::TraceTo(&m_Trace, "Can't write the album's ReplayGain into %s", f.toUtf8().constData());
    if (failure.isEmpty()) {
        if (const int r = endLog())
            return r;
        return suspicious > 0 ? kExitSuspicious : 0;
    }
    // A log of a rip that wrote nothing would only stand in the way of the next try.
    if (tracksWritten > 0)
        endLog();
    return Fail(failure);
}

int CRip::Verify(const CdRomDevice& dev)
{
    std::vector<extraction::TrackVerdict> verdicts;
    QString why;
    if (extraction::VerifyRip(m_Device, dev, m_Toc, m_Options.verify, verdicts, &why, nullptr,
                              m_Options.offsetGiven ? &m_Options.offset : nullptr) != 0)
        return Fail(why);
    m_Boxes.TakeLast();
    bool allSame = true;
    for (const extraction::TrackVerdict& v : verdicts) {
        std::printf("%s\n", Shown(extraction::VerdictLine(v)).constData());
        if (!v.Database.isEmpty())
            std::printf("  %s\n", Shown(v.Database).constData());
        allSame = allSame && v.Same;
    }
    std::printf("%s\n", allSame ? "Every track is the same." : "Not every track is the same.");
    std::fflush(stdout);
    return allSame ? 0 : 1;
}

// The disc must be one the database holds; each matching offset gets a line.
int CRip::FindOffset(const CdRomDevice& dev)
{
    const extraction::RipDisc disc = extraction::DescribeRip(QString(), dev, m_Toc, 0);
    lookup::CAccurateRipLookup database(extraction::AccurateRipDiscOf(disc.Toc));
    database.Wait();
    if (database.GetState() != lookup::CAccurateRipLookup::State::Found)
        return Fail(QStringLiteral("can't find the offset without the database: %1").arg(database.DiscLine()));
    std::vector<extraction::OffsetMatch> matches;
    QString why;
    if (extraction::FindDriveOffset(m_Device, dev, disc.Toc, database.Records(), matches, &why) != 0)
        return Fail(LastBox(why));
    m_Boxes.TakeLast();
    if (matches.empty())
        return Fail(QStringLiteral("no read offset within %1 samples either way matches the database")
                        .arg(extraction::kOffsetSearchSamples));
    for (const extraction::OffsetMatch& m : matches)
        std::printf("Read offset %s: frame 450 matches on %d of %d tracks (confidence %d); the tracks' checksums %s\n",
                    extraction::OffsetText(m.Offset).toUtf8().constData(), m.Tracks, m.TracksChecked, m.Confidence,
                    m.TrackCrcsMatch ? "match" : "do not match");
    if (m_Options.save) {
        const extraction::OffsetMatch& best = matches.front();
        extraction::SetDriveReadOffset(dev, best.Offset);
        std::printf("ReadOffset=%d stored for drive %c:\n", best.Offset, dev.m_DriveLetter);
    }
    std::fflush(stdout);
    return 0;
}

int CRip::Run()
{
    platform::ScopedMessageBoxHandler boxes(m_Boxes);
    if (const int r = SetUpDrives())
        return r;
    if (m_Options.list)
        return List();

    const CdRomDevice* dev = &m_Tables.m_CdRoms[0];
    if (m_Options.drive) {
        dev = nullptr;
        for (uint8_t i = 0; i < m_Tables.m_CdRomCount; ++i)
            if (m_Tables.m_CdRoms[i].m_DriveLetter == m_Options.drive)
                dev = &m_Tables.m_CdRoms[i];
        if (!dev)
            return Fail(QStringLiteral("there is no CD-ROM drive %1: (kalvo-rip --list shows them)").arg(m_Options.drive));
    }
    if (const int r = ReadDisc(*dev))
        return r;
    if (!m_Options.verify.isEmpty())
        return Verify(*dev);
    if (m_Options.findOffset)
        return FindOffset(*dev);
    PrintToc();
    return RecordTracks(*dev);
}

} // namespace

int RunRip(const RipOptions& options)
{
    InstallInterruptHandler();
    lookup::SetOffline(options.offline);
    CRip rip(options);
    return rip.Run();
}
