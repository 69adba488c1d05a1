#include "output/FlacEncoder.h"

#include "platform/OutputFile.h"

#include "output/FileIo.h"

#include <FLAC/stream_encoder.h>

#include <QFile>
#include <cerrno>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace output {

namespace {

constexpr unsigned kSampleRate = 44100;
constexpr unsigned kChannels = 2;
constexpr unsigned kBitsPerSample = 16;
constexpr unsigned kFrameBytes = 4;

int16_t Sample16(const unsigned char* p) { return static_cast<int16_t>(p[0] | (p[1] << 8)); }

} // namespace

int ClampFlacLevel(int stored) { return std::clamp(stored, 0, 8); }

CFlacEncoder::~CFlacEncoder()
{
    if (m_encoder)
        Release(true);
}

QString CFlacEncoder::FlacPathFor(const QString& inputPath)
{
    const qsizetype slash = inputPath.lastIndexOf('/');
    const qsizetype dot = inputPath.lastIndexOf('.');
    if (dot < 0 || dot < slash)
        return inputPath + QStringLiteral(".flac");
    return inputPath.left(dot) + QStringLiteral(".flac");
}

QString CFlacEncoder::VersionText() { return QStringLiteral("libFLAC %1").arg(QString::fromLatin1(FLAC__VERSION_STRING)); }

bool CFlacEncoder::Open(const QString& path, int level, uint32_t frames)
{
    if (m_encoder)
        Release(true);
    m_path = path;
    m_errorText.clear();
    m_samples = 0;
    // Written under a temporary name and renamed into place when finished.
    const int error = FileHeldElsewhere(path) ? kFileInUse : m_file.Create(QFile::encodeName(path).toStdString(), true);
    if (error != 0) {
        m_errorText = error == ELOOP
            ? QStringLiteral("Can't create file %1: %2").arg(path, QString::fromStdString(platform::OutputErrorText(error)))
            : QStringLiteral("Can't create file %1.\nPerhaps an other application uses this file!").arg(path);
        return false;
    }
    const int fd = ::dup(m_file.Fd());   // the encoder's stream closes its own descriptor
    FILE* file = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr;
    if (!file) {
        if (fd >= 0)
            ::close(fd);
        m_file.Discard();
        m_errorText = QStringLiteral("Can't create file %1").arg(path);
        return false;
    }
    m_encoder = FLAC__stream_encoder_new();
    bool ok = m_encoder != nullptr;
    ok = ok && FLAC__stream_encoder_set_channels(m_encoder, kChannels);
    ok = ok && FLAC__stream_encoder_set_bits_per_sample(m_encoder, kBitsPerSample);
    ok = ok && FLAC__stream_encoder_set_sample_rate(m_encoder, kSampleRate);
    ok = ok && FLAC__stream_encoder_set_compression_level(m_encoder, static_cast<unsigned>(ClampFlacLevel(level)));
    ok = ok && FLAC__stream_encoder_set_total_samples_estimate(m_encoder, uint64_t(frames) * 588);
    // The encoder owns the stream from here on and closes it when finished.
    if (ok && FLAC__stream_encoder_init_FILE(m_encoder, file, nullptr, nullptr) == FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        return true;
    if (!m_encoder)
        std::fclose(file);
    m_errorText = QStringLiteral("Can't start the FLAC encoder for %1").arg(path);
    if (m_encoder) {
        // A stream that never started is not closed by the encoder.
        if (FLAC__stream_encoder_get_state(m_encoder) == FLAC__STREAM_ENCODER_UNINITIALIZED)
            std::fclose(file);
        FLAC__stream_encoder_delete(m_encoder);
        m_encoder = nullptr;
    }
    m_file.Discard();
    return false;
}

bool CFlacEncoder::Encode(const void* pcm, size_t bytes)
{
    if (!m_encoder) {
        m_errorText = QStringLiteral("Write error");
        return false;
    }
    const auto* p = static_cast<const unsigned char*>(pcm);
    size_t frames = bytes / kFrameBytes;
    while (frames > 0) {
        const size_t n = std::min<size_t>(frames, sizeof(m_buffer) / sizeof(m_buffer[0]) / kChannels);
        for (size_t i = 0; i < n * kChannels; ++i)
            m_buffer[i] = Sample16(p + 2 * i);
        if (!FLAC__stream_encoder_process_interleaved(m_encoder, m_buffer, static_cast<unsigned>(n))) {
            m_errorText = QStringLiteral("FLAC encoding failed: %1")
                              .arg(QString::fromLatin1(FLAC__stream_encoder_get_resolved_state_string(m_encoder)));
            return false;
        }
        p += n * kFrameBytes;
        frames -= n;
        m_samples += n;
    }
    return true;
}

bool CFlacEncoder::Close()
{
    if (!m_encoder)
        return false;
    const bool ok = FLAC__stream_encoder_finish(m_encoder);
    if (!ok)
        m_errorText = QStringLiteral("Can't finish the FLAC file %1").arg(m_path);
    FLAC__stream_encoder_delete(m_encoder);
    m_encoder = nullptr;
    if (!ok) {
        m_file.Discard();
        return false;
    }
    if (const int error = m_file.Commit()) {
        m_errorText = QStringLiteral("Can't put %1 in its place: %2")
                          .arg(m_path, QString::fromStdString(platform::OutputErrorText(error)));
        return false;
    }
    return true;
}

void CFlacEncoder::Abandon()
{
    if (m_encoder)
        Release(true);
}

void CFlacEncoder::Release(bool remove)
{
    FLAC__stream_encoder_finish(m_encoder);
    FLAC__stream_encoder_delete(m_encoder);
    m_encoder = nullptr;
    if (remove)
        m_file.Discard();
}

} // namespace output
