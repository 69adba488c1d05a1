#pragma once
// CRecordProgressDlg, dialog 102: the modeless dialog shown while one track
// is recorded. It shows range, target, position, elapsed time, amount,
// speed and percentage, the retry messages, and offers Cancel and Cancel
// All. It disables its owner (the main window) while it exists.
#include "extraction/RecordProgress.h"
#include "output/ProgressDialog.h"
#include "scsi/Msf.h"

#include <ctime>

class QProgressBar;
namespace extraction {
class CEncoderPool;
}

class CRecordProgressDlg : public output::CProgressDialog, public extraction::IRecordProgress {
public:
    CRecordProgressDlg();

    // Range as frame counts relative to the track (disc times), trackStart
    // the logical block address of the track's first sector.
    void SetRange(uint32_t startFrames, uint32_t endFrames, uint32_t trackStart, const QString& path, int track);
    void SetRange(const MSF& start, const MSF& end, uint32_t trackStart, const QString& path, int track)
    {
        SetRange(static_cast<uint32_t>(start.GetFrames()), static_cast<uint32_t>(end.GetFrames()), trackStart, path, track);
    }
    void SetTargetText(const QString& text) override;
    void SetMp3Target(const QString& path, unsigned kbps) override;
    // A recording of several tracks: the line of the encoders of the
    // tracks read before, refreshed with the position.
    void SetEncoderPool(const extraction::CEncoderPool* pool);

    // IRecordProgress
    void SetStatusText(const QString& text) override;
    void StartClock() override;
    void UpdateProgress(uint32_t blocksDone) override;
    void ShowRetry(int retryCount, const extraction::RetrySense& sense) override;
    int PollCancel() override;
    double Elapsed() const override { return m_elapsed; }
    float Speed() const override { return m_speed; }
    QString PercentText() const override { return m_percentText; }

    bool CancelPressed() const { return m_cancel; }
    bool CancelAllPressed() const { return m_cancelAll; }
    void OnButtonCancelAll();

protected:
    void BuildControls() override;
    void OnCancel() override { m_cancel = true; }

private:
    void SetItemText(int ctrlId, const QString& text);
    void UpdateData();

    QString m_targetText;
    QString m_startText, m_endText, m_sizeText;
    uint32_t m_absStart = 0;
    uint32_t m_absEnd = 0;
    uint32_t m_total = 0;
    QString m_sizeKbText;
    double m_elapsed = 0;
    float m_speed = 0;
    QString m_percentText;
    float m_scale = 0;
    std::time_t m_startTime = 0;
    std::time_t m_now = 0;
    double m_lastShown = 0;
    bool m_cancel = false;
    bool m_cancelAll = false;
    int m_track = 0;
    QProgressBar* m_progress = nullptr;
    const extraction::CEncoderPool* m_pool = nullptr;
};
