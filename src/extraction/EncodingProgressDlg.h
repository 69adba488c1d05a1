#pragma once
// CEncodingProgressDlg, dialog 140: the modeless dialog of a recording of
// several tracks once every track is read and only the encoders work on.
// It names the oldest track still encoding (the one Cancel stops), shows
// how many tracks are left, the audio waiting and the share encoded, and
// offers Cancel and Cancel All. Like the record progress dialog it
// disables its owner while it exists.
#include "extraction/EncoderPool.h"
#include "output/ProgressDialog.h"

#include <QString>

class QProgressBar;

namespace extraction {

// "Encoding 3 tracks (12.5 MB waiting): 41%"; empty when nothing is left.
QString EncodingText(const CEncoderPool::Status& status);
// The share of the audio read that the unfinished jobs have encoded (0-100).
double EncodedShare(const CEncoderPool::Status& status);

} // namespace extraction

class CEncodingProgressDlg : public output::CProgressDialog {
public:
    CEncodingProgressDlg();

    // The pool's state; track: the one Cancel stops (1-based).
    void Show(int track, const extraction::CEncoderPool::Status& status);
    // Runs the message pump; -2 Cancel All, -1 Cancel (once for each press), 0 go on.
    int PollCancel();
    void OnButtonCancelAll() { m_cancelAll = true; }

protected:
    void BuildControls() override;
    void OnCancel() override { m_cancel = true; }

private:
    void SetItemText(int ctrlId, const QString& text);

    bool m_cancel = false;
    bool m_cancelAll = false;
    QProgressBar* m_progress = nullptr;
};
