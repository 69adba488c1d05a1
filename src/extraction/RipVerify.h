#pragma once
// Checking a rip again: the log is read back, each of its tracks is read
// from the disc once more and its checksums compared with the log's. A
// track that differs is read again in small ranges against its WAV file
// beside the log, to tell the blocks that differ.
#include "scsi/CdRomDevice.h"

#include <QString>
#include <cstdint>
#include <vector>

class AspiDevice;
struct TOCInfo;

namespace extraction {

struct LoggedTrack {
    int Track = 0;
    QString File;               // a name in the log's folder
    uint32_t FirstLba = 0;
    uint32_t Blocks = 0;
    bool HasCrc = false;
    uint32_t Crc32 = 0;
    bool HasAccurateRip = false;
    uint32_t AccurateRipV1 = 0;
    uint32_t AccurateRipV2 = 0;
    uint64_t WrittenFrom = 0;   // the bytes of the range the file holds
    uint64_t WrittenTo = 0;
    bool HasFileHash = false;   // the SHA-256 and size of the file
    QByteArray FileSha256;
    uint64_t FileSize = 0;
    bool CrcOfRange = false;    // the checksums are of the whole range, not of the written bytes
};

struct RipLogContents {
    QString AccurateRipId;
    std::vector<LoggedTrack> Tracks;
    bool HasOwnHash = false;    // the log ends with a SHA-256 of its text
    bool OwnHashMatches = false;
};

// 0, else -1 with the reason (a file that is not a rip log, a bad line).
int ReadRipLog(const QString& path, RipLogContents& log, QString* error);

// The verdict of a track (track 0: the hidden track before track 1), or
// of the log itself (its own SHA-256).
struct TrackVerdict {
    int Track = 0;
    bool OfLog = false;
    bool Same = false;
    bool HasRange = false;      // the blocks that differ (LBA, inclusive)
    uint32_t FirstBad = 0;
    uint32_t LastBad = 0;
    QString Note;               // why no range could be told, or a read that failed
    QString FileProblem;        // how the file differs from the log (missing, cut, changed, swapped)
    // What the AccurateRip database says of this reading ("AccurateRip
    // database: accurate (confidence 7, v1)"); on the first track also why
    // it has nothing to say. Empty when it has nothing.
    QString Database;
};

// "Track 03: same", "Track 00: same", "Track 03: differs (blocks 1234 to 1240)",
// "Track 03: differs (KALVO03.wav is missing)", "Log: differs (...)".
QString VerdictLine(const TrackVerdict& v);

class IVerifyProgress;

// A verify the user cancelled.
inline constexpr int kVerifyCancelled = -2;

// 0 with a verdict per logged track (each track read from the disc, and
// its file read and compared with the log), led by one for the log itself
// when its own SHA-256 does not match its text; -1 with the reason when
// the log can't be read or the disc is not the one of the log;
// kVerifyCancelled when progress said stop (the verdicts so far are kept).
int VerifyRip(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, const QString& logPath,
              std::vector<TrackVerdict>& verdicts, QString* error, IVerifyProgress* progress = nullptr,
              const int* readOffset = nullptr);   // samples; null: the drive's setting

} // namespace extraction
