#pragma once
// The FLAC encoder of the FLAC save mode: 44100 Hz, 16-bit stereo audio as
// it is read, encoded through libFLAC into one file at a compression level
// 0-8. A stream that fails or is abandoned leaves no file behind.
#include <FLAC/stream_encoder.h>

#include "platform/OutputFile.h"

#include <QString>
#include <cstddef>
#include <cstdint>

namespace output {

constexpr int kDefaultFlacLevel = 5;
int ClampFlacLevel(int stored);   // "FlacLevel" brought into 0..8

class CFlacEncoder {
public:
    CFlacEncoder() = default;
    ~CFlacEncoder();   // abandons a stream still open
    CFlacEncoder(const CFlacEncoder&) = delete;
    CFlacEncoder& operator=(const CFlacEncoder&) = delete;

    // "x.wav" -> "x.flac" (a name without an extension gets one).
    static QString FlacPathFor(const QString& inputPath);

    // Creates path (never replacing a file another writer holds) and starts
    // the stream; frames: the CD frames expected (0: unknown).
    bool Open(const QString& path, int level, uint32_t frames);
    // Whole sample frames (4 bytes each, little-endian), in order.
    bool Encode(const void* pcm, size_t bytes);
    // Finishes the file (its sizes and MD5 signature); false, with the file
    // removed, when that failed.
    bool Close();
    // Stops the stream and removes the file.
    void Abandon();

    bool IsOpen() const { return m_encoder != nullptr; }
    const QString& Path() const { return m_path; }
    const QString& ErrorText() const { return m_errorText; }
    uint64_t Samples() const { return m_samples; }   // sample frames encoded

    // "libFLAC 1.4.2" (the library's own version).
    static QString VersionText();

private:
    void Release(bool remove);

    FLAC__StreamEncoder* m_encoder = nullptr;
    QString m_path;
    platform::COutputFile m_file;   // the file under its temporary name until Close
    QString m_errorText;
    uint64_t m_samples = 0;
    int32_t m_buffer[2 * 4096];
};

} // namespace output
