#pragma once
// What the track extraction loop needs of its progress display: position
// updates, retry and status messages, and the cancel poll (which also runs
// the message pump). The record progress dialog implements it.
#include "scsi/SenseInfo.h"

#include <QString>
#include <cstdint>

namespace extraction {

// The four sense bytes a retry message shows.
struct RetrySense {
    uint8_t errorCode = 0;
    uint8_t senseKey = 0;
    uint8_t asc = 0;
    uint8_t ascq = 0;
    uint32_t lba = 0;      // the failed read: its first block on the disc
    uint32_t blocks = 0;   // and its length (0: not known)

    static RetrySense Of(const SenseInfo& s) { return {s.ErrorCode, s.SenseKey, s.ASC, s.ASCQ}; }
    static RetrySense Of(const SenseInfo& s, uint32_t lba, uint32_t blocks)
    {
        return {s.ErrorCode, s.SenseKey, s.ASC, s.ASCQ, lba, blocks};
    }
};

class IRecordProgress {
public:
    virtual ~IRecordProgress() = default;
    virtual void SetStatusText(const QString& text) = 0;
    virtual void SetTargetText(const QString& text) = 0;
    // The target is an MP3 file encoded at kbps while reading: its path, and
    // its size where the window shows one.
    virtual void SetMp3Target(const QString& path, unsigned kbps)
    {
        (void)kbps;
        SetTargetText(path);
    }
    virtual void StartClock() = 0;
    virtual void UpdateProgress(uint32_t blocksDone) = 0;
    virtual void ShowRetry(int retryCount, const RetrySense& sense) = 0;
    // Runs the message pump; -2 Cancel All, -1 Cancel, 0 go on.
    virtual int PollCancel() = 0;
    virtual double Elapsed() const = 0;
    virtual float Speed() const = 0;
    virtual QString PercentText() const = 0;
};

// A disc time as "%02u:%02u.%02u" from a frame count (75 frames a second).
QString FramesToMsfText(uint32_t frames);
// The retry message of the status line (empty for retry 0).
QString RetryText(int retryCount, const RetrySense& sense);

} // namespace extraction
