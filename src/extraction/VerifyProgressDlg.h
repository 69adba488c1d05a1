#pragma once
// CVerifyProgressDlg: the modeless dialog of File > Verify rip. It shows the
// log, the track and the block the verify has reached, a progress bar and
// Cancel, and keeps the main window painted (and disabled) while it reads.
#include "extraction/VerifyProgress.h"
#include "output/ProgressDialog.h"

class QLabel;
class QProgressBar;

// Control ids of the dialog.
constexpr int IDC_VERIFY_LOG = 1240;
constexpr int IDC_VERIFY_TRACK = 1241;
constexpr int IDC_VERIFY_POSITION = 1242;
constexpr int IDC_VERIFY_PROGRESS = 1243;

class CVerifyProgressDlg : public output::CProgressDialog, public extraction::IVerifyProgress {
public:
    CVerifyProgressDlg();

    void SetLog(const QString& path);
    bool Progress(int track, uint32_t done, uint32_t blocks) override;
    bool CancelPressed() const { return m_cancel; }

protected:
    void BuildControls() override;
    void OnCancel() override { m_cancel = true; }

private:
    QString m_log;
    QProgressBar* m_progress = nullptr;
    bool m_cancel = false;
};
