#include "extraction/TrackExtractor.h"

#include "extraction/FileHash.h"
#include "extraction/WrittenChecksums.h"

#include "output/Mp3Encoder.h"
#include "output/Mp3Progress.h"
#include "output/WaveFile.h"
#include "platform/Clock.h"
#include "scsi/AspiDevice.h"
#include "scsi/Toc.h"
#include "settings/SettingsTable.h"

#include <QFile>
#include <QFileInfo>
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
};

} // namespace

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
      m_Title(title)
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
    const QByteArray path8 = path.toUtf8();

    int status = m_Device.TestUnitReady(m_Dev);
    if (status != 1) {
        m_Device.ShowAspiError(status, "KalvoView", "OnButtonRecord", "TestUnitReady");
        return kRecordError;
    }
    if (track < 1 || track >= kMaxTocEntries)
        return kRecordError;

    uint32_t position = static_cast<uint32_t>(start.GetFrames());
    // An end before the start is an empty range, never a wrapped one.
    const uint32_t endPosition = std::max(position, static_cast<uint32_t>(end.GetFrames()));
    const uint32_t startFrames = position;
    const uint32_t trackStart = static_cast<uint32_t>(m_Toc.Entries[track - 1].Start.GetFrames() - 150);
    uint32_t readAddress = trackStart + position;

    m_Report = TrackReport();
    m_Report.Track = track;
    m_Report.Path = path;
    m_Report.FirstLba = readAddress;
    m_Report.Blocks = endPosition - position;
    m_Report.WholeTrack = position == 0 && static_cast<int32_t>(endPosition) == m_Toc.Entries[track - 1].Length.GetFrames();
    const CRipChecksums fresh = m_Report.WholeTrack
        ? CRipChecksums(m_Report.Blocks, FirstAudioTrack(m_Toc, track - 1), LastAudioTrack(m_Toc, track - 1))
        : CRipChecksums();
    const bool wav = saveMode != SaveMp3;
    CWrittenChecksums sums(fresh, wav && silence.trimEnd, silence.threshold);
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

    writer.SetReplace(m_ReplaceFiles);
    encoder.SetMayReplace(m_ReplaceFiles);
    encoder.SetId3Tags(tags);
    if (saveMode == SaveMp3) {
        if (!encoder.OpenStream(path, static_cast<uint32_t>(sectorsPerRead * kSectorBytes), bitrate)) {
            platform::TraceTo(m_Trace, "Skipping record track# %02i, because can't initialize MP3: %s", track,
                              encoder.ErrorText().toUtf8().constData());
            m_Device.SetAudioReadMode(m_Dev, false);
            return kRecordMp3InitFailed;
        }
    } else if (writer.Open(path, endPosition - position) != 0) {
        platform::TraceTo(m_Trace, "Skipping record track# %02i, because can't create WAV-file", track);
        m_Device.SetAudioReadMode(m_Dev, false);
        return kRecordCreateWavFailed;
    }

    platform::TraceTo(m_Trace, "Track#%02i: record from %s to %s", track, start.FormatString().toUtf8().constData(),
                      end.FormatString().toUtf8().constData());
    IRecordProgress* progress = m_Windows.CreateProgress(start, end, trackStart, path, track);
    if (waitForDrive) {
        const int seconds = std::max(0, settings::WaitToRecord.Read());
        progress->SetStatusText(QString::asprintf("Wait for drive %i sec to spin up.", seconds));
        WaitTicks(static_cast<uint32_t>(seconds) * 1000);
        progress->SetStatusText(QString());
    }
    if (saveMode == SaveMp3)
        progress->SetTargetText(encoder.Mp3Path());
    progress->StartClock();
    status = 0;

    while ((status == 0 || status == 1) && position < endPosition) {
        const int count = static_cast<int>(std::min<uint32_t>(sectorsPerRead, endPosition - position));
        const int read = m_Device.ReadCD(m_Dev, readAddress, count, m_ReadBuffer);
        if (read == 1) {
            retryCount = 0;
            const uint32_t bytes = static_cast<uint32_t>(count * kSectorBytes);
            for (ReadFailure& f : m_Report.Failures)
                f.Cleared = f.Cleared || f.Lba == readAddress;
            m_Report.ReadBytes += bytes;
            if (saveMode == SaveMp3)
                sums.Add(m_ReadBuffer, bytes);
            if (saveMode == SaveMp3)
                status = encoder.EncodeBlock(m_ReadBuffer, bytes) ? 1 : kRecordMp3EncodeFailed;
            else
                status = writer.Write(m_ReadBuffer, bytes) == 0 ? 0 : kRecordError;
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
    const double elapsed = progress->Elapsed();
    const float speed = progress->Speed();
    m_Windows.DestroyProgress(progress);

    // A file that could not be finished is not a recording: it never gets
    // its name (and whatever stands under that name stays).
    if (saveMode == SaveMp3) {
        if (status == kRecordMp3EncodeFailed)
            m_Report.Error = encoder.ErrorText();
        if (status < 0) {
            encoder.OnCancel();
            encoder.CloseStream();
        } else if (encoder.CloseStream()) {
            status = 1;
        } else {
            m_Report.Error = encoder.ErrorText();
            status = kRecordMp3CloseFailed;
        }
        if (!m_Report.Error.isEmpty())
            platform::TraceTo(m_Trace, "%s", m_Report.Error.toUtf8().constData());
    } else if (status < 0) {
        writer.Abandon();
    } else if (writer.Finish(true) != 0) {
        status = kRecordError;
    }

    if (status == 0 || status == 1) {
        m_Report.Finished = true;
        m_Report.Path = saveMode == SaveMp3 ? encoder.Mp3Path() : path;
        const uint64_t held = wav ? writer.DataBytes() : sums.Bytes();
        CRipChecksums final;
        if (sums.SumsOf(held, final)) {
            m_Report.HasCrc = true;
            m_Report.Crc32 = final.Crc32();
            m_Report.LeadingTrimmed = m_Report.ReadBytes - sums.Bytes();
            m_Report.TrailingTrimmed = sums.Bytes() - held;
            m_Report.HasAccurateRip = m_Report.WholeTrack && !m_Report.Trimmed() && final.HasAccurateRip();
            if (m_Report.HasAccurateRip) {
                m_Report.AccurateRipV1 = final.AccurateRipV1();
                m_Report.AccurateRipV2 = final.AccurateRipV2();
            }
        }
        if (readErrorCount > 0)
            platform::TraceTo(m_Trace,
                              status == 0 ? "*** Please check the recorded WAVE file 'cause I detected %i possible "
                                            "reading error(s) (which may be corrected automatically)."
                                          : "*** Please check the recorded MP3 file 'cause I detected %i possible "
                                            "reading error(s) (which may be corrected automatically).",
                              readErrorCount);
        if (status == 0)
            platform::TraceTo(m_Trace, "Record successfully in %1.0f s, speed: %4.1f KBytes/s", elapsed,
                              static_cast<double>(speed));
        else
            platform::TraceTo(m_Trace, "Reading and MP3-transformation successfully in %1.0f s, speed: %4.1f KBytes/s",
                              elapsed, static_cast<double>(speed));
    } else {
        for (const StatusLine& s : kStatusLines)
            if (s.status == status)
                platform::TraceTo(m_Trace, "%s", s.line);
    }
    if (status < 0)
        return status;

    if (saveMode == SaveWavThenMp3 || saveMode == SaveWavThenMp3DeleteWav)
        ConvertToMp3(path, track, saveMode, bitrate, encoder);
    HashFinishedFile(saveMode, encoder);
    return readErrorCount;
}

void CTrackExtractor::ConvertKept(const TrackReport& report, uint8_t saveMode, uint16_t bitrate,
                                  const output::Mp3Tags& tags)
{
    m_Report = report;
    CMp3Encoder encoder;
    encoder.SetMayReplace(m_ReplaceFiles);
    encoder.SetId3Tags(tags);
    ConvertToMp3(report.Path, report.Track, saveMode, bitrate, encoder);
    HashFinishedFile(saveMode, encoder);
}

void CTrackExtractor::HashFinishedFile(uint8_t saveMode, const CMp3Encoder& encoder)
{
    // The log vouches for the file as it lies there: the WAV, or the MP3
    // when that is all the recording keeps.
    if (saveMode == SaveWavThenMp3DeleteWav && !QFileInfo::exists(m_Report.Path) && QFileInfo::exists(encoder.Mp3Path()))
        m_Report.Path = encoder.Mp3Path();
    FileHash hash;
    m_Report.HasFileHash = HashFile(m_Report.Path, hash) == HashResult::Ok;
    m_Report.FileSha256 = hash.Sha256;
    m_Report.FileSize = hash.Size;
}

void CTrackExtractor::ConvertToMp3(const QString& path, uint8_t track, uint8_t saveMode, uint16_t bitrate,
                                   CMp3Encoder& encoder)
{
    m_Report.ConversionFailed = true;
    if (!encoder.LoadEncoder(true))
        return;
    platform::TraceTo(m_Trace, "Track#%02i: convert WAV -> MP3", track);
    m_Windows.BeginConversion(encoder);
    const int status = encoder.ConvertFile(path, QString(), bitrate);
    m_Windows.EndConversion(encoder);
    m_Report.ConversionFailed = status != 0;
    QString line = status == 0
        ? QString::asprintf("WAV to MP3-transformation successfully in %1.0f s", encoder.Elapsed())
        : QString::asprintf("WAV to MP3-transformation stopped because an error occured: %s",
                            encoder.ErrorText().toUtf8().constData());
    if (status == 0 && saveMode == SaveWavThenMp3DeleteWav) {
        CWaveFile::Delete(path);
        line.prepend(QStringLiteral("Delete WAV-file\n"));
    }
    platform::TraceTo(m_Trace, "%s", line.toUtf8().constData());
}

} // namespace extraction
