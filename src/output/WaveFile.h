#pragma once
// The WAV writer: 44100 Hz, 16-bit, stereo PCM in a RIFF WAVE file with an
// information list (software, date, source). Drops leading silence as the
// audio arrives and cuts trailing silence when the file is finished. The
// file is written under a temporary name beside the target and renamed into
// place when it is finished, so the target's name only ever holds a whole
// file. The audio goes to the file in large pieces
// (CChunkWriter::WriteGathered): a failure may show at a later Write or at
// Finish.
#include "output/ChunkWriter.h"
#include "output/SilenceTrimmer.h"
#include "platform/OutputFile.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>

class CWaveFile {
public:
    CWaveFile();                                  // reads the silence settings
    explicit CWaveFile(const output::SilenceSettings& silence);
    ~CWaveFile();                                 // finishes a file still open
    CWaveFile(const CWaveFile&) = delete;
    CWaveFile& operator=(const CWaveFile&) = delete;

    // 0 on success; 1 when the free space is short; otherwise the error
    // number of the failing step (its box was shown), EFBIG for more data
    // than a WAV file can hold.
    int Open(const QString& path, uint32_t frames);
    // bytes: whole sample frames, at most 63504. 0, or -1 when the write failed.
    int Write(const void* buffer, size_t bytes);
    // 0 when the file was closed, else the failing step's error number.
    // Whatever failed before or during it, the sizes in the file describe
    // what the file holds (a list that could not be written is left out);
    // a file where that could not be made so gives an error. The file then
    // goes to its name; with wholeOnly, a file that failed anywhere goes
    // nowhere (its temporary file is removed).
    int Finish(bool wholeOnly = false);
    // Stops writing: the temporary file is removed, the target's name untouched.
    void Abandon();
    // Whether a regular file under the target's name may be replaced (the
    // user said so); else the file is refused there (EEXIST). A link or a
    // special file is never replaced. Set before Open; on by default.
    void SetReplace(bool replace) { m_replace = replace; }
    // The errno of the write that failed last (ENOSPC also when the free
    // space was short at Open); 0 when none did.
    int LastWriteError() const { return m_lastWriteError; }
    static int Delete(const QString& path);       // 0, or errno

    // Sees every piece of audio as it goes into the data chunk (after the
    // leading trim), for checksums taken while the file is written.
    using DataTap = std::function<void(const unsigned char* data, size_t bytes)>;
    void SetDataTap(DataTap tap) { m_tap = std::move(tap); }
    // After Finish: the bytes of audio the file holds (the trailing trim done).
    uint64_t DataBytes() const { return m_dataBytes; }

    bool IsOpen() const { return m_fd >= 0; }
    static constexpr uint32_t kDataOffset = 46;
    static constexpr uint32_t kBytesPerFrame = 2352;
    // Header and information list around the data: the file is data + 132 bytes.
    static constexpr uint32_t kFileOverhead = kDataOffset + 86;
    // The most data whose file the 32-bit RIFF size can still describe.
    static constexpr uint64_t kMaxDataBytes = output::kMaxRiffFileLength - kFileOverhead;

private:
    int Fail(const char* function, const QString& action, int error);
    int WriteHeader(uint32_t dataSize);
    int FinishData();   // trailing silence, data chunk, information list

    int m_fd = -1;
    platform::COutputFile m_file;
    bool m_replace = true;
    output::CChunkWriter m_writer;
    output::RiffChunk m_riffChunk;
    output::RiffChunk m_subChunk;
    bool m_dataStarted = false;   // the data chunk's header is written
    bool m_writeFailed = false;
    int m_lastWriteError = 0;   // a Write failed (and said so)
    bool m_trimStart;
    bool m_trimEnd;
    int32_t m_threshold;
    QString m_path;
    DataTap m_tap;
    uint64_t m_dataBytes = 0;
};

// The ICRD text: "%Y-%b-%d, %H:%M:%S" in local time with English month names.
QString WaveDateText(std::time_t t);
