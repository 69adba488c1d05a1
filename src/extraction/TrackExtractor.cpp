#include "extraction/TrackExtractor.h"

#include "extraction/AlbumGain.h"
#include "extraction/AudioConsumer.h"
#include "extraction/EncodeJob.h"
#include "extraction/EncoderPool.h"
#include "extraction/HiddenTrack.h"
#include "extraction/ReadLog.h"
#include "extraction/WrittenChecksums.h"

#include "output/FileIo.h"
#include "output/Mp3Encoder.h"
#include "output/Mp3Progress.h"
#include "output/WaveFile.h"
#include "platform/Clock.h"
#include "scsi/AspiDevice.h"
#include "scsi/Toc.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <algorithm>

namespace extraction {

namespace {

constexpr int kMaxAttempts = 5;          // the first read and four retries
constexpr uint32_t kRetryPauseMs = 6000;

// Senses that a retry cannot mend.
struct SenseBytes {
    uint8_t errorCode, key, asc, ascq;
};
constexpr SenseBytes kNotRetried[] = {
    {0x70, 5, 0x20, 0},   // invalid command operation code
    {0x70, 5, 0x64, 0},   // illegal mode for this track
    {0, 0, 0, 0},         // no sense at all
};

bool Retryable(const SenseInfo& s)
{
    for (const SenseBytes& n : kNotRetried)
        if (s.ErrorCode == n.errorCode && s.SenseKey == n.key && s.ASC == n.asc && s.ASCQ == n.ascq)
            return false;
    return true;
}

// Waits ms on the tick count, without processing window messages.
void WaitTicks(uint32_t ms)
{
    const uint32_t begin = platform::GetTickCount();
    while (platform::GetTickCount() - begin < ms)
        platform::Sleep(ms - (platform::GetTickCount() - begin));
}

struct StatusLine {
    int status;
    const char* line;
};
const StatusLine kStatusLines[] = {
    {kRecordCancel, "Record stopped because Cancel-button pressed"},
    {kRecordCancelAll, "Record stopped because Cancel All-button pressed"},
    {kRecordError, "Record stopped because an error occured"},
    {kRecordMp3EncodeFailed, "Record stopped because a MP3-transformation error occured"},
    {kRecordMp3CloseFailed, "Record stopped because a can't close MP3"},
    {kRecordFlacEncodeFailed, "Record stopped because a FLAC encoding error occured"},
    {kRecordFlacCloseFailed, "Record stopped because a can't close FLAC"},
};

} // namespace

const char* RecordStatusLine(int status)
{
    for (const StatusLine& s : kStatusLines)
        if (s.status == status)
            return s.line;
    return nullptr;
}

bool FirstAudioTrack(const TOCInfo& toc, int index)
{
    for (int i = 0; i < index; ++i)
        if (toc.Entries[i].Audio)
            return false;
    return true;
}

bool LastAudioTrack(const TOCInfo& toc, int index)
{
    for (int i = index + 1; i < toc.TrackCount(); ++i)
        if (toc.Entries[i].Audio)
            return false;
    return true;
}

int ClampSectorsPerRead(int stored) { return std::clamp(stored, 1, kMaxSectorsPerRead); }

CTrackExtractor::CTrackExtractor(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, bool retryRead,
                                 IRecordWindows& windows, platform::ITraceSink* trace,
                                 output::IDocumentTitle* title)
    : m_Device(device), m_Dev(dev), m_Toc(toc), m_RetryRead(retryRead), m_Windows(windows), m_Trace(trace),
      m_Title(title), m_ReadOptions(ReadOptions::FromProfile(dev))
{
}

void CTrackExtractor::SetTitle(const QString& text)
{
    if (m_Title)
        m_Title->SetTitle(text);
}

int CTrackExtractor::RecordTrack(const QString& path, const MSF& start, const MSF& end, uint8_t track,
                                 uint8_t saveMode, bool waitForDrive, uint16_t bitrate, const output::Mp3Tags& tags)
{
    const output::SilenceSettings silence = output::SilenceSettings::FromProfile();
    CWaveFile writer(silence);
    CMp3Encoder encoder;
    const int sectorsPerRead = ClampSectorsPerRead(settings::SectorsPerRead.Read());
    int retryCount = 0;
    int readErrorCount = 0;
    SenseInfo sense;
    QByteArray path8 = path.toUtf8();   // the file being written, for the title

    int status = m_Device.TestUnitReady(m_Dev);
    if (status != 1) {
        m_Device.ShowAspiError(status, "KalvoView", "OnButtonRecord", "TestUnitReady");
        return kRecordError;
    }
    // Track 0: the hidden track, the blocks before track 1.
    if (track >= kMaxTocEntries || (track == 0 && HiddenTrackBlocks(m_Toc) == 0))
        return kRecordError;

    uint32_t position = static_cast<uint32_t>(start.GetFrames());
    // An end before the start is an empty range, never a wrapped one.
    const uint32_t endPosition = std::max(position, static_cast<uint32_t>(end.GetFrames()));
    const uint32_t startFrames = position;
    const uint32_t trackStart = track ? static_cast<uint32_t>(m_Toc.Entries[track - 1].Start.GetFrames() - 150) : 0;
    const int32_t trackLength = track ? m_Toc.Entries[track - 1].Length.GetFrames()
                                      : static_cast<int32_t>(HiddenTrackBlocks(m_Toc));
    uint32_t readAddress = trackStart + position;

    m_Report = TrackReport();
    m_Report.Track = track;
    m_Report.Path = path;
    m_Report.FirstLba = readAddress;
    m_Report.Blocks = endPosition - position;
    m_Report.WholeTrack = position == 0 && static_cast<int32_t>(endPosition) == trackLength;
    // The track as read from the disc, and (CRC-32 only) what its file ends up holding.
    // AccurateRip knows no hidden track.
    CRipChecksums readSums = m_Report.WholeTrack && track
        ? CRipChecksums(m_Report.Blocks, FirstAudioTrack(m_Toc, track - 1), LastAudioTrack(m_Toc, track - 1))
        : CRipChecksums();
    const bool encoded = EncodedWhileRead(saveMode);
    const bool wav = !encoded;
    CWrittenChecksums sums(CRipChecksums(), wav && silence.trimEnd, silence.threshold);
    if (wav)
        writer.SetDataTap([&sums](const unsigned char* data, size_t bytes) { sums.Add(data, bytes); });

    if (settings::EnableSpeed.Read() != 0)
        m_Device.SetCDSpeed(m_Dev, static_cast<uint8_t>(settings::ReadingSpeed.Read()));
    status = m_Device.SetAudioReadMode(m_Dev, true);
    if (status != 1)
        m_Device.ShowAspiError(status, "KalvoView", "Record", "Set Sector Size");

    status = m_Device.ReadCD(m_Dev, readAddress, 1, m_ReadBuffer);
    if (status != 1) {
        m_Device.ShowAspiError(status, "KalvoView", "Record", "Read CD (check Read command)");
        platform::TraceTo(m_Trace, "Track#%02i: Can't record, Read cd command returns with error %i", track, status);
        m_Device.SetAudioReadMode(m_Dev, false);
        return kRecordTestReadFailed;
    }

    m_PoolJob = 0;
    std::unique_ptr<CEncodeJob> job;
    writer.SetReplace(m_ReplaceFiles);
    if (encoded) {
        EncodeSettings encoding = EncodeSettings::FromProfile(saveMode, bitrate, tags);
        encoding.MayReplace = m_ReplaceFiles;
        job = std::make_unique<CEncodeJob>(encoding, track);
        const int opened = job->Open(path, endPosition - position, static_cast<uint32_t>(sectorsPerRead * kSectorBytes));
        if (opened != 0) {
            platform::TraceTo(m_Trace, "Skipping record track# %02i, because can't initialize %s: %s", track,
                              job->Flac() ? "FLAC" : "MP3", job->ErrorText().toUtf8().constData());
            m_Device.SetAudioReadMode(m_Dev, false);
            return opened;
        }
    } else if (writer.Open(path, endPosition - position) != 0) {
        m_Report.DiskFull = output::IsDiskFull(writer.LastWriteError());
        platform::TraceTo(m_Trace, "Skipping record track# %02i, because can't create WAV-file", track);
        m_Device.SetAudioReadMode(m_Dev, false);
        return kRecordCreateWavFailed;
    }

    platform::TraceTo(m_Trace, "Track#%02i: record from %s to %s", track, start.FormatString().toUtf8().constData(),
                      end.FormatString().toUtf8().constData());
    if (encoded)
        path8 = job->Path().toUtf8();
    IRecordProgress* progress = m_Windows.CreateProgress(start, end, trackStart, path, track);
    if (waitForDrive) {
        const int seconds = std::max(0, settings::WaitToRecord.Read());
        progress->SetStatusText(QString::asprintf("Wait for drive %i sec to spin up.", seconds));
        WaitTicks(static_cast<uint32_t>(seconds) * 1000);
        progress->SetStatusText(QString());
    }
    const QString encodedPath = job ? job->Path() : QString();
    // The encoded file is the target: its name, and an MP3's size.
    if (encoded && !job->Flac())
        progress->SetMp3Target(encodedPath, bitrate);
    else if (encoded)
        progress->SetTargetText(encodedPath);
    if (encoded && m_Pool)
        m_PoolJob = m_Pool->Add(std::move(job));
    // The read-method stage between the drive and the consumers of the audio.
    CReadStage stage = MakeReadStage(m_Device, m_Dev, m_Toc, m_ReadOptions, sectorsPerRead);
    stage.SetCancelPoll([progress] { return progress->PollCancel(); });
    stage.SetStatus([progress](const QString& text) { progress->SetStatusText(text); });
    stage.BeginRange(readAddress, endPosition - position);
    CAudioConsumerFn toReadSums([&readSums](const uint8_t* data, size_t bytes) { return readSums.Add(data, bytes), 0; });
    CAudioConsumerFn toSums([&sums](const uint8_t* data, size_t bytes) { return sums.Add(data, bytes), 0; });
    CAudioConsumerFn toEncoder([&](const uint8_t* data, size_t bytes) {
        const int done = m_PoolJob ? m_Pool->Push(m_PoolJob, data, bytes, [progress] { return progress->PollCancel(); })
                                   : job->Encode(data, bytes);
        return done == 1 ? 0 : done;
    });
    CAudioConsumerFn toWav([&writer](const uint8_t* data, size_t bytes) {
        return writer.Write(data, bytes) == 0 ? 0 : int(kRecordError);
    });
    CAudioConsumers consumers = encoded ? CAudioConsumers{&toReadSums, &toSums, &toEncoder}
                                        : CAudioConsumers{&toReadSums, &toWav};
    progress->StartClock();
    status = 0;

    while ((status == 0 || status == 1) && position < endPosition) {
        const int count = static_cast<int>(std::min<uint32_t>(sectorsPerRead, endPosition - position));
        const int read = stage.Read(readAddress, count, m_ReadBuffer);
        if (stage.Cancelled() != 0) {
            status = stage.Cancelled();
            break;
        }
        if (read == 1) {
            retryCount = 0;
            const uint32_t bytes = static_cast<uint32_t>(count * kSectorBytes);
            for (ReadFailure& f : m_Report.Failures)
                f.Cleared = f.Cleared || f.Lba == readAddress;
            m_Report.ReadBytes += bytes;
            const int failed = consumers.Consume(m_ReadBuffer, bytes);
            status = failed ? failed : encoded ? 1 : 0;
            progress->UpdateProgress(position - startFrames);
            SetTitle(QString::asprintf("%s extracted (%s)", progress->PercentText().toUtf8().constData(),
                                       path8.constData()));
            position += static_cast<uint32_t>(count);
            readAddress += static_cast<uint32_t>(count);
        } else {
            sense = m_Device.DecodeSense();
            ++retryCount;
            ++readErrorCount;
            ReadFailure failure;
            failure.Lba = readAddress;
            failure.Blocks = count;
            failure.Attempt = retryCount;
            failure.Sense = sense;
            m_Report.Failures.push_back(failure);
            if (retryCount < kMaxAttempts && m_RetryRead && Retryable(sense)) {
                progress->ShowRetry(retryCount, RetrySense::Of(sense, readAddress, static_cast<uint32_t>(count)));
                m_Device.SetAudioReadMode(m_Dev, false);
                m_Device.SetAudioReadMode(m_Dev, true);
                status = 0;
                WaitTicks(kRetryPauseMs);
            } else {
                m_Device.ShowAspiError(read, "KalvoView", "Record", "Read CD-ROM");
                status = kRecordError;
            }
        }
        progress->ShowRetry(retryCount, RetrySense::Of(sense, readAddress, static_cast<uint32_t>(count)));
        const int cancel = progress->PollCancel();
        if (cancel != 0)
            status = cancel;
    }

    SetTitle(QString());
    m_Device.SetAudioReadMode(m_Dev, false);
    m_Report.Read = stage.Stats();
    if (status == 0 || status == 1)
        for (const QString& line : TraceReadLines(m_Report, stage.Options()))
            platform::TraceTo(m_Trace, "Track#%02i: %s", track, line.toUtf8().constData());
    const double elapsed = progress->Elapsed();
    const float speed = progress->Speed();
    m_Windows.DestroyProgress(progress);

    if (m_PoolJob) {
        // The workers finish the file; the report goes with it below.
        if (status < 0)
            m_Pool->Cancel(m_PoolJob);
        else
            status = 1;
    } else if (encoded) {
        if (status < 0) {
            if (status != kRecordCancel && status != kRecordCancelAll)
                m_Report.Error = job->ErrorText();
            job->Abandon();
        } else {
            status = job->Finish();
            if (status < 0)
                m_Report.Error = job->ErrorText();
            if (!job->TagProblem().isEmpty())
                platform::TraceTo(m_Trace, "%s", job->TagProblem().toUtf8().constData());
            if (status == 1 && m_Album)
                m_Album->Add(job->Path(), job->TakeMeter());
        }
    } else if (status < 0) {
        // A file that could not be finished is not a recording: it never
        // gets its name (and whatever stands under that name stays).
        writer.Abandon();
    } else if (writer.Finish(true) != 0) {
        status = kRecordError;
    }
    m_Report.DiskFull = output::IsDiskFull(encoded && job ? job->WriteError() : writer.LastWriteError());

    if (status == 0 || status == 1) {
        m_Report.Finished = true;
        m_Report.Path = encoded ? encodedPath : path;
        const uint64_t held = wav ? writer.DataBytes() : sums.Bytes();
        m_Report.HasCrc = true;
        m_Report.Crc32 = readSums.Crc32();
        m_Report.HasAccurateRip = m_Report.WholeTrack && readSums.HasAccurateRip();
        if (m_Report.HasAccurateRip) {
            m_Report.AccurateRipV1 = readSums.AccurateRipV1();
            m_Report.AccurateRipV2 = readSums.AccurateRipV2();
        }
        m_Report.LeadingTrimmed = m_Report.ReadBytes - std::min(sums.Bytes(), m_Report.ReadBytes);
        m_Report.TrailingTrimmed = sums.Bytes() - std::min(held, sums.Bytes());
        CRipChecksums written;
        if (sums.SumsOf(held, written)) {
            m_Report.HasFileCrc = true;
            m_Report.FileCrc32 = written.Crc32();
        }
        if (readErrorCount > 0)
            platform::TraceTo(m_Trace,
                              "*** Please check the recorded %s file 'cause I detected %i possible "
                              "reading error(s) (which may be corrected automatically).",
                              status == 0 ? "WAVE" : saveMode == SaveFlac ? "FLAC" : "MP3", readErrorCount);
        if (status == 0)
            platform::TraceTo(m_Trace, "Record successfully in %1.0f s, speed: %4.1f KBytes/s", elapsed,
                              static_cast<double>(speed));
        else if (m_PoolJob)
            platform::TraceTo(m_Trace, "Reading successfully in %1.0f s, speed: %4.1f KBytes/s; the %s encoding goes on",
                              elapsed, static_cast<double>(speed), saveMode == SaveFlac ? "FLAC" : "MP3");
        else
            platform::TraceTo(m_Trace, saveMode == SaveFlac
                                           ? "Reading and FLAC encoding successfully in %1.0f s, speed: %4.1f KBytes/s"
                                           : "Reading and MP3-transformation successfully in %1.0f s, speed: %4.1f KBytes/s",
                              elapsed, static_cast<double>(speed));
    } else {
        if (const char* line = RecordStatusLine(status))
            platform::TraceTo(m_Trace, "%s", line);
    }
    if (m_PoolJob) {
        if (status < 0)
            return status;
        m_Pool->EndInput(m_PoolJob, m_Report);
        m_Report.Finished = false;   // until the workers have finished the file
        return readErrorCount;
    }
    if (status < 0)
        return status;

    if (saveMode == SaveWavThenMp3 || saveMode == SaveWavThenMp3DeleteWav)
        ConvertToMp3(path, track, saveMode, bitrate, encoder, tags);
    return readErrorCount;
}

void CTrackExtractor::ConvertKept(const TrackReport& report, uint8_t saveMode, uint16_t bitrate,
                                  const output::Mp3Tags& tags)
{
    m_Report = report;
    CMp3Encoder encoder;
    encoder.SetMayReplace(m_ReplaceFiles);
    ConvertToMp3(report.Path, report.Track, saveMode, bitrate, encoder, tags);
}

void CTrackExtractor::ConvertToMp3(const QString& path, uint8_t track, uint8_t saveMode, uint16_t bitrate,
                                   CMp3Encoder& encoder, const output::Mp3Tags& tags)
{
    m_Report.ConversionFailed = true;
    if (!encoder.LoadEncoder(true))
        return;
    platform::TraceTo(m_Trace, "Track#%02i: convert WAV -> MP3", track);
    m_Windows.BeginConversion(encoder);
    encoder.SetId3Tags(tags);
    const int status = encoder.ConvertFile(path, QString(), bitrate);
    m_Windows.EndConversion(encoder);
    m_Report.ConversionFailed = status != 0;
    QString line = status == 0
        ? QString::asprintf("WAV to MP3-transformation successfully in %1.0f s", encoder.Elapsed())
        : QString::asprintf("WAV to MP3-transformation stopped because an error occured: %s",
                            encoder.ErrorText().toUtf8().constData());
    if (status == 0 && saveMode == SaveWavThenMp3DeleteWav) {
        CWaveFile::Delete(path);
        m_Report.Path = encoder.Mp3Path();   // the file that remains
        line.prepend(QStringLiteral("Delete WAV-file\n"));
    }
    platform::TraceTo(m_Trace, "%s", line.toUtf8().constData());
}

} // namespace extraction
