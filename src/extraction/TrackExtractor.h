#pragma once
// The extraction of one range of one audio track into one file: drive
// preparation, the read loop with its retries, the WAV writer or the MP3
// encoder, the summary in the trace and the conversions of the WAV then MP3
// modes. It reaches people only through the interfaces it is given
// (progress display, trace sink, title setter, message boxes), so the view,
// the tests and kalvo-rip run the same code.
#include "extraction/ReadMethod.h"
#include "extraction/ReadStage.h"
#include "extraction/RecordProgress.h"
#include "output/Id3Tags.h"
#include "platform/TraceSink.h"
#include "scsi/CdRomDevice.h"
#include "scsi/Msf.h"

#include <QString>
#include <cstdint>
#include <vector>

class AspiDevice;
class CMp3Encoder;
struct TOCInfo;

namespace output {
class IDocumentTitle;
}

namespace extraction {

class CAlbumGain;
class CEncoderPool;

enum SaveMode : uint8_t { SaveWav = 0, SaveMp3 = 1, SaveWavThenMp3 = 2, SaveWavThenMp3DeleteWav = 3, SaveFlac = 4 };
constexpr int kLastSaveMode = SaveFlac;
// The modes whose file is encoded while the track is read.
inline bool EncodedWhileRead(int mode) { return mode == SaveMp3 || mode == SaveFlac; }

// Result codes of RecordTrack (0 or more: success, the number of possible
// reading errors).
enum RecordResult {
    kRecordCancel = -1,
    kRecordCancelAll = -2,
    kRecordError = -3,
    kRecordCreateWavFailed = -4,
    kRecordTestReadFailed = -5,
    kRecordMp3InitFailed = -102,
    kRecordMp3EncodeFailed = -103,
    kRecordMp3CloseFailed = -104,
    kRecordFlacInitFailed = -105,
    kRecordFlacEncodeFailed = -106,
    kRecordFlacCloseFailed = -107,
};

// The trace line of a recording stopped with status (null: none).
const char* RecordStatusLine(int status);

constexpr int kMaxSectorsPerRead = 27;
constexpr int kSectorBytes = 2352;
constexpr int kReadBufferBytes = kMaxSectorsPerRead * kSectorBytes;   // 63504

// The windows of a recording: the record progress display for one track,
// and the display of a WAV to MP3 conversion.
class IRecordWindows {
public:
    virtual ~IRecordWindows() = default;
    // Shown with its range set; never null.
    virtual IRecordProgress* CreateProgress(const MSF& start, const MSF& end, uint32_t trackStart,
                                            const QString& path, int track) = 0;
    virtual void DestroyProgress(IRecordProgress* progress) = 0;
    // Gives the encoder its progress display (and title) for ConvertFile, and takes it back.
    virtual void BeginConversion(CMp3Encoder& encoder) = 0;
    virtual void EndConversion(CMp3Encoder& encoder) = 0;
};

// One read that failed: where, how many blocks, the drive's sense, and
// whether a later attempt at the same place succeeded.
struct ReadFailure {
    uint32_t Lba = 0;
    int Blocks = 0;
    int Attempt = 1;        // 1 for the first read of the place
    SenseInfo Sense;
    bool Cleared = false;
};

// What one RecordTrack did, for the rip log: the range read, every failed
// read, the checksums of the audio read and of what the file holds.
struct TrackReport {
    uint8_t Track = 0;
    QString Path;                 // the file that holds the audio (the MP3 or FLAC file in those modes, the MP3 once the WAV is deleted)
    uint32_t FirstLba = 0;        // the range read
    uint32_t Blocks = 0;
    bool WholeTrack = false;      // the range is the whole track
    bool Finished = false;        // the file was written to its end
    std::vector<ReadFailure> Failures;
    // The checksums of the audio as read from the disc, whatever trimming
    // then cut from the file.
    bool HasCrc = false;          // false: the checksums could not be told
    uint32_t Crc32 = 0;
    bool HasAccurateRip = false;  // only for a whole track
    uint32_t AccurateRipV1 = 0;
    uint32_t AccurateRipV2 = 0;
    bool HasFileCrc = false;      // the CRC-32 of the audio the file holds
    uint32_t FileCrc32 = 0;
    uint64_t ReadBytes = 0;       // audio read
    uint64_t LeadingTrimmed = 0;  // silence left out at the start and the end
    uint64_t TrailingTrimmed = 0;
    ReadStats Read;               // how the read-method stage proved the audio
    bool ReadEarlier = false;     // its audio came from a file an interrupted run left: how that run read it is not known
    QString Error;                // why the file could not be written, when the encoder told
    bool DiskFull = false;        // it failed for want of space (or the file-size limit)
    bool ConversionFailed = false; // the WAV then MP3 modes: the MP3 was not made
    bool HasFileHash = false;     // the SHA-256 and size of the finished file (taken by the log at its end)
    QByteArray FileSha256;
    uint64_t FileSize = 0;

    bool Trimmed() const { return LeadingTrimmed + TrailingTrimmed > 0; }
    bool ReadClean() const { return Failures.empty(); }
};

// AccurateRip leaves out samples at the ends of the disc's first and last
// audio tracks (index 0-based).
bool FirstAudioTrack(const TOCInfo& toc, int index);
bool LastAudioTrack(const TOCInfo& toc, int index);

// "SectorsPerRead" brought into 1..27 (the nearest bound).
int ClampSectorsPerRead(int stored);

class CTrackExtractor {
public:
    // device and dev: the selected drive; toc: its table of contents;
    // retryRead: the view's "EnableRetryRead". trace and title may be null.
    CTrackExtractor(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, bool retryRead,
                    IRecordWindows& windows, platform::ITraceSink* trace, output::IDocumentTitle* title);

    // start and end are relative to the track (end exclusive); track is 1-based.
    // tags begin the MP3 file of the MP3 save modes (with the encoder's
    // name), before its audio; output::Mp3TagsFor(toc, track - 1) gives those
    // of the table of contents.
    int RecordTrack(const QString& path, const MSF& start, const MSF& end, uint8_t track, uint8_t saveMode,
                    bool waitForDrive, uint16_t bitrate, const output::Mp3Tags& tags = {});
    // Whether a regular file under a track's name may be replaced (on, as
    // the window does once the user was asked); off: such a file is kept and
    // the track fails. A link or a special file is never written through.
    void SetReplaceFiles(bool replace) { m_ReplaceFiles = replace; }
    // The WAV then MP3 modes for a WAV file an interrupted run left whole
    // (report: its report, see KeptTracks.h): the conversion, and in the
    // delete mode the WAV's removal, as RecordTrack does them.
    void ConvertKept(const TrackReport& report, uint8_t saveMode, uint16_t bitrate, const output::Mp3Tags& tags);
    // The read method and the drive's offset (the profile's until set).
    void SetReadOptions(const ReadOptions& options) { m_ReadOptions = options; }
    const ReadOptions& GetReadOptions() const { return m_ReadOptions; }
    // The last RecordTrack's report (reset at each call).
    const TrackReport& LastReport() const { return m_Report; }

    // With a pool, the MP3 and FLAC modes hand the audio to its workers:
    // RecordTrack returns once the track is read, and the pool's result
    // (with the report) tells how the encoding ended. LastPoolJob() is the
    // job of the last such RecordTrack (0: none).
    void SetEncoderPool(CEncoderPool* pool) { m_Pool = pool; }
    // With an album, each MP3 or FLAC file encoded here joins it for the
    // album's ReplayGain (the pool's callers add theirs).
    void SetAlbumGain(CAlbumGain* album) { m_Album = album; }
    int LastPoolJob() const { return m_PoolJob; }

private:
    void SetTitle(const QString& text);
    void ConvertToMp3(const QString& path, uint8_t track, uint8_t saveMode, uint16_t bitrate, CMp3Encoder& encoder,
                      const output::Mp3Tags& tags);

    AspiDevice& m_Device;
    CdRomDevice m_Dev;
    const TOCInfo& m_Toc;
    bool m_RetryRead;
    IRecordWindows& m_Windows;
    platform::ITraceSink* m_Trace;
    output::IDocumentTitle* m_Title;
    TrackReport m_Report;
    ReadOptions m_ReadOptions;
    bool m_ReplaceFiles = true;
    CEncoderPool* m_Pool = nullptr;
    CAlbumGain* m_Album = nullptr;
    int m_PoolJob = 0;
    alignas(16) uint8_t m_ReadBuffer[kReadBufferBytes];
};

} // namespace extraction
