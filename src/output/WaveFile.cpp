#include "output/WaveFile.h"

#include "output/FileIo.h"
#include "platform/Clock.h"
#include "platform/FreeDiskSpace.h"
#include "platform/MessageBox.h"
#include "scsi/SenseInfo.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <ctime>

namespace {

const char kModule[] = "Save";

// The format chunk: PCM, 2 channels, 44100 Hz, 176400 bytes/s, align 4, 16 bit, no extra bytes.
const unsigned char kFormat[18] = {
    0x01, 0x00, 0x02, 0x00, 0x44, 0xAC, 0x00, 0x00, 0x10, 0xB1, 0x02, 0x00,
    0x04, 0x00, 0x10, 0x00, 0x00, 0x00,
};

struct InfoEntry {
    const char* id;
    const char* createAction;
    const char* writeAction;
};
const InfoEntry kInfo[] = {
    {"ISFT", "Create Software chunk", "Write data in Software chunk"},
    {"ICRD", "Create date chunk", "Write data in date chunk"},
    {"ISRF", "Create SourceForm chunk", "Write data in SourceForm chunk"},
};

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

} // namespace

QString WaveDateText(std::time_t t)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    return QString::asprintf("%04d-%s-%02d, %02d:%02d:%02d", tm.tm_year + 1900, kMonths[tm.tm_mon % 12],
                             tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

CWaveFile::CWaveFile() : CWaveFile(output::SilenceSettings::FromProfile()) {}

CWaveFile::CWaveFile(const output::SilenceSettings& silence)
    : m_trimStart(silence.trimStart), m_trimEnd(silence.trimEnd), m_threshold(silence.threshold)
{
}

CWaveFile::~CWaveFile()
{
    if (m_fd >= 0)
        Finish();
}

int CWaveFile::Fail(const char* function, const QString& action, int error)
{
    return ::ReportError(kModule, function, action, error);
}

int CWaveFile::Open(const QString& path, uint32_t frames)
{
    m_lastWriteError = 0;
    const uint64_t dataBytes = uint64_t(frames) * kBytesPerFrame;
    if (dataBytes > kMaxDataBytes)
        return Fail("mmioCreateChunk", "Create RIFF chunk", EFBIG);
    const uint64_t needed = dataBytes + kFileOverhead;
    const QString folder = QFileInfo(path).absolutePath();
    errno = 0;
    const auto space = platform::GetDiskFreeSpace(folder);
    if (!space)
        return Fail("GetDiskFreeSpace", "Ask for free disk space", errno ? errno : ENOENT);
    if (needed > space->freeBytes) {
        m_lastWriteError = ENOSPC;
        platform::MessageBox(QString::asprintf("Not enough Memory to save the WAV-file to drive %s !\n\nYou need %llu bytes.",
                                               space->volumeRoot.toUtf8().constData(),
                                               static_cast<unsigned long long>(needed)),
                             QStringLiteral("KALVO"), platform::MB_OK);
        return 1;
    }

    int error = output::FileHeldElsewhere(path) ? output::kFileInUse
                                                : m_file.Create(QFile::encodeName(path).toStdString(), m_replace);
    m_fd = error == 0 ? m_file.Fd() : -1;
    if (m_fd < 0) {
        const QString action = error == output::kFileInUse
            ? QStringLiteral("Open file %1:\n\t\tFile is being used by another application and is unavailable.\n\n"
                             "\t\tPlease close the other application!\n").arg(path)
            : error == EEXIST || error == ELOOP
            ? QStringLiteral("Can't open WAV-file for saving: %1.")
                  .arg(QString::fromStdString(platform::OutputErrorText(error)))
            : QStringLiteral("Can't open WAV-file for saving.");
        return Fail("mmioOpen", action, error);
    }
    m_path = path;
    m_writer.Attach(m_fd, 0);
    m_dataStarted = false;
    m_writeFailed = false;

    if (const int err = WriteHeader(static_cast<uint32_t>(dataBytes))) {
        Abandon();   // a header that failed leaves no file
        return err;
    }
    m_dataStarted = true;
    return 0;
}

int CWaveFile::WriteHeader(uint32_t dataSize)
{
    if (int err = m_writer.CreateChunk(m_riffChunk, "RIFF", dataSize + 38, "WAVE"))
        return Fail("mmioCreateChunk", "Create RIFF chunk", err);
    if (int err = m_writer.CreateChunk(m_subChunk, "fmt ", sizeof kFormat))
        return Fail("mmioCreateChunk", "Create fmt chunk", err);
    if (int err = m_writer.Write(kFormat, sizeof kFormat))
        return Fail("mmioWrite", "Write data in format chunk", err);
    if (int err = m_writer.Ascend(m_subChunk))
        return Fail("mmioAscend", "Close format chunk", err);
    if (int err = m_writer.CreateChunk(m_subChunk, "data", dataSize))
        return Fail("mmioCreateChunk", "Create data chunk", err);
    return 0;
}

int CWaveFile::Write(const void* buffer, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(buffer);
    size_t skip = 0;
    if (m_trimStart)
        skip = output::LeadingSilence(p, bytes, m_trimStart, m_threshold);
    const size_t n = bytes - skip;
    const bool fits = m_dataStarted && m_writer.Position() - m_subChunk.dataOffset + n <= kMaxDataBytes;
    const int err = m_fd < 0 || !fits ? -1 : m_writer.WriteGathered(p + skip, n);   // -1: not tried
    if (err != 0) {
        m_writeFailed = true;
        if (err > 0)
            m_lastWriteError = err;
        Fail("mmioWrite", QStringLiteral("Write audiodata in data chunk") + output::FullDiskText(m_path, err), -1);
        return -1;
    }
    if (m_tap && n > 0)
        m_tap(p + skip, n);
    return 0;
}

int CWaveFile::Finish(bool wholeOnly)
{
    if (m_fd < 0)
        return 0;
    int result = 0;
    if (m_dataStarted)
        result = FinishData();
    m_writer.Ascend(m_riffChunk);
    if (result == 0 && m_dataStarted && m_writer.Damage() != 0)
        result = Fail("mmioAscend", "Close RIFF chunk", m_writer.Damage());
    const bool failedAnywhere = result != 0 || !m_dataStarted || m_writeFailed;
    if (m_writer.Damage() != 0 || (wholeOnly && failedAnywhere)) {
        m_file.Discard();   // sizes that do not match the file never reach the name
    } else if (const int committed = m_file.Commit(); committed != 0 && result == 0) {
        result = Fail("mmioClose", QStringLiteral("Put the file in its place: %1")
                                        .arg(QString::fromStdString(platform::OutputErrorText(committed))),
                      committed);
    }
    m_fd = -1;
    m_dataStarted = false;
    m_writeFailed = false;
    m_writer.Attach(-1, 0);
    return result;
}

void CWaveFile::Abandon()
{
    m_file.Discard();
    m_fd = -1;
    m_dataStarted = false;
    m_writeFailed = false;
    m_writer.Attach(-1, 0);
}

int CWaveFile::FinishData()
{
    // The last of the audio; a piece that failed before was reported by its Write.
    int flushed = m_writer.Flush();
    if (flushed != 0 && m_writeFailed)
        flushed = 0;
    if (flushed != 0)
        m_lastWriteError = flushed;
    if (flushed != 0 && !m_writeFailed)
        Fail("mmioWrite", QStringLiteral("Write audiodata in data chunk") + output::FullDiskText(m_path, flushed), -1);
    if (m_trimEnd) {
        const int fd = m_fd;
        const uint64_t tail = output::TrailingSilenceStart(
            m_subChunk.dataOffset, m_writer.Position(), m_threshold,
            [fd](uint64_t offset, unsigned char* buf, size_t n) {
                return output::GetFileIo().PRead(fd, buf, n, static_cast<off_t>(offset)) == static_cast<ssize_t>(n);
            });
        if (tail < m_writer.Position())
            m_writer.TruncateAt(tail); // when it cannot be cut, the file keeps its silent tail
    }
    m_dataBytes = m_writer.Position() - m_subChunk.dataOffset;
    m_writer.Ascend(m_subChunk);

    int result = 0;
    const uint64_t listStart = m_writer.Position();
    output::RiffChunk list;
    if (int err = m_writer.CreateChunk(list, "LIST", 20, "INFO")) {
        result = Fail("mmioCreateChunk", "Create LIST chunk", err);
    } else {
        const QByteArray texts[3] = {
            QByteArrayLiteral("KALVO by Brellwick "),
            WaveDateText(platform::GetClock().Now()).toLatin1(),
            QByteArrayLiteral("AUDIO-CD"),
        };
        for (size_t i = 0; i < 3 && result == 0; ++i) {
            output::RiffChunk info;
            if (int err = m_writer.CreateChunk(info, kInfo[i].id, static_cast<uint32_t>(texts[i].size())))
                result = Fail("mmioCreateChunk", kInfo[i].createAction, err);
            else if (int err2 = m_writer.Write(texts[i].constData(), static_cast<size_t>(texts[i].size())))
                result = Fail("mmioWrite", kInfo[i].writeAction, err2);
            else
                m_writer.Ascend(info);
        }
        if (result == 0)
            m_writer.Ascend(list);
    }
    if (result != 0)
        m_writer.TruncateAt(listStart); // a partial list would not match its sizes: the file ends with the data
    return flushed != 0 ? flushed : result;
}

int CWaveFile::Delete(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::unlink(name.constData()) == 0 ? 0 : errno;
}
