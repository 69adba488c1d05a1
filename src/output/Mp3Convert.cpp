// CMp3Encoder: the WAV to MP3 conversion.
#include "output/Mp3Encoder.h"

#include "output/FileIo.h"
#include "platform/Clock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>

namespace {

uint32_t Le32(const unsigned char* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

struct ChunkHeader {
    char id[4];
    uint32_t size;
    uint64_t offset; // of the header
};

bool ReadHeader(int fd, uint64_t offset, uint64_t end, ChunkHeader& ck)
{
    unsigned char h[8];
    if (offset + 8 > end || output::GetFileIo().PRead(fd, h, 8, static_cast<off_t>(offset)) != 8)
        return false;
    std::memcpy(ck.id, h, 4);
    ck.size = Le32(h + 4);
    ck.offset = offset;
    return true;
}

// Walks the chunks from offset until one with id; false when none follows.
bool FindChunk(int fd, uint64_t offset, uint64_t end, const char id[4], ChunkHeader& ck)
{
    while (ReadHeader(fd, offset, end, ck)) {
        if (std::memcmp(ck.id, id, 4) == 0)
            return true;
        offset += 8 + uint64_t(ck.size) + (ck.size & 1);
    }
    return false;
}

} // namespace

bool CMp3Encoder::OpenInput(const QString& wavPath)
{
    const QByteArray name = QFile::encodeName(wavPath);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        m_errorText = QStringLiteral("Can't open wave-file %1! Error# %2").arg(wavPath, QString::number(errno));
        return false;
    }
    struct stat st {};
    const uint64_t fileSize = ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;

    m_dataStart = 0;
    m_dataLength = 0;
    m_lengthKnown = false;
    unsigned char riff[12];
    ChunkHeader fmt{};
    const bool isRiff = output::GetFileIo().PRead(fd, riff, 12, 0) == 12 && std::memcmp(riff, "RIFF", 4) == 0
        && std::memcmp(riff + 8, "WAVE", 4) == 0;
    if (isRiff && FindChunk(fd, 12, fileSize, "fmt ", fmt)) {
        unsigned char f[18] = {};
        const size_t want = std::min<size_t>(18, fmt.size);
        const bool read = fmt.size >= 16
            && output::GetFileIo().PRead(fd, f, want, static_cast<off_t>(fmt.offset + 8)) == static_cast<ssize_t>(want);
        if (!read || Le16(f) != 1 || Le16(f + 2) != 2 || Le32(f + 4) != 44100 || Le16(f + 14) != 16) {
            m_errorText = QStringLiteral("Can't convert wave-file %1.\nWrong format! Only 16-bit, stereo, 44100Hz "
                                         "sample-rate is a valid format.").arg(wavPath);
            ::close(fd);
            return false;
        }
        ChunkHeader data{};
        const uint64_t afterFmt = fmt.offset + 8 + fmt.size + (fmt.size & 1);
        if (FindChunk(fd, afterFmt, fileSize, "data", data)) {
            m_dataStart = data.offset + 8;
            ChunkHeader list{};
            const uint64_t afterData = m_dataStart + data.size + (data.size & 1);
            if (data.size > 0 && m_dataStart + data.size <= fileSize) {
                // The data chunk's own size holds: whatever chunk follows it
                // (an information list or any other) is not audio.
                m_lengthKnown = true;
                m_dataLength = data.size;
            } else if (FindChunk(fd, afterData, fileSize, "LIST", list)) {
                m_lengthKnown = true;
                m_dataLength = static_cast<uint32_t>(list.offset - m_dataStart);
            }
        } else {
            m_dataStart = fileSize; // a format but no audio: nothing to convert
        }
    }
    if (output::GetFileIo().Seek(fd, static_cast<off_t>(m_dataStart), SEEK_SET) < 0) {
        m_errorText = QStringLiteral("Can't open wave-file %1!").arg(wavPath);
        ::close(fd);
        return false;
    }
    m_inFd = fd;
    if (m_progress)
        m_progress->ShowInput(wavPath);
    return true;
}

void CMp3Encoder::OnCancel()
{
    m_errorText = QStringLiteral("Cancel-Button pressed");
    m_cancel = true;
}

int CMp3Encoder::ConvertFile(const QString& wavPath, const QString& mp3Path, unsigned bitrate)
{
    m_cancel = false;
    m_errorText.clear();
    CloseFiles();

    if (!BindEncoder(true) || !OpenInput(wavPath))
        return -1;
    if (!CreateOutput(wavPath, mp3Path)) {
        CloseFiles();
        return -1;
    }
    if (!InitStream(bitrate)) {
        CloseFiles();
        return -3;
    }

    platform::Clock& clock = platform::GetClock();
    m_startTime = clock.Now();
    m_lastShown = 0;
    m_elapsed = 0;
    if (m_progress)
        m_progress->SetProgressRange(0, 65534);
    if (m_progress)
        m_progress->ShowBitrate(QString::asprintf("%u kBit/sec", bitrate));

    uint64_t total = m_dataLength;
    if (total == 0 && !m_lengthKnown) {
        struct stat st {};
        const uint64_t size = ::fstat(m_inFd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
        total = size > m_dataStart ? size - m_dataStart : 0;
    }

    uint64_t done = 0;
    bool failed = false;
    bool encoderFailed = false;
    const uint64_t chunkBytes = uint64_t(m_samplesPerChunk) * 2;
    while (done < total && !m_cancel && !failed) {
        size_t size = static_cast<size_t>(std::min<uint64_t>(chunkBytes, total - done));
        const ssize_t got = output::ReadFully(m_inFd, m_chunkBuffer.get(), size);
        if (got <= 0) {
            m_errorText = QStringLiteral("Read error");
            failed = true;
            break;
        }
        if (static_cast<size_t>(got) < size) { // the file ended early: this chunk is the last
            size = static_cast<size_t>(got);
            total = done + size;
        }
        uint32_t outBytes = 0;
        const BE_ERR r = m_beEncodeChunk(m_stream, static_cast<uint32_t>(size / 2), m_chunkBuffer.get(),
                                         m_outputBuffer.get(), &outBytes);
        if (r != BE_ERR_SUCCESSFUL) {
            m_beCloseStream(m_stream);
            m_streamOpen = false;
            m_errorText = QString::asprintf("beEncodeChunk() failed (%lu)", static_cast<unsigned long>(r));
            failed = encoderFailed = true;
            break;
        }
        if (!WriteOutput(m_outputBuffer.get(), outBytes)) {
            m_errorText = WriteErrorText();
            failed = true;
            break;
        }
        done += size;
        const float fraction = static_cast<float>(done) / static_cast<float>(total);
        if (m_progress)
            m_progress->SetProgressPos(static_cast<int>(fraction * 65535));
        if (m_document)
            m_document->SetTitle(QString::asprintf("%0.2f%% converted (%s)", fraction * 100.0,
                                                   m_mp3Path.toUtf8().constData()));
        if (m_progress)
            m_progress->ShowDone(QString::asprintf("Done: %0.2f%%", fraction * 100.0));
        m_elapsed = std::difftime(clock.Now(), m_startTime);
        if (m_elapsed > m_lastShown) {
            m_lastShown = m_elapsed;
            if (m_progress)
                m_progress->ShowElapsed(QString::asprintf("Elapsed time %1.0f s", m_elapsed));
        }
        if (m_progress)
            m_progress->Pump();
    }
    if (m_document)
        m_document->SetTitle(QString());

    if (encoderFailed) {
        CloseFiles();
        FreeBuffers();
        return -3;
    }
    const QString firstError = m_errorText;
    const bool finished = FinishStream(!failed);
    if (failed || !finished) {
        if (!firstError.isEmpty())
            m_errorText = firstError;
        return -3;
    }
    return 0;
}
