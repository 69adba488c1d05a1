// Closing the main window while F12 records: the user is asked whether to
// stop; yes stops the recording as Cancel All does (the file being written
// goes) and the window closes once the recording has let go of it.
#include <QTimer>

#include "extraction/RecordEncoders.h"
#include "extraction/RecordProgressDlg.h"
#include "output/Mp3Encoder.h"
#include "platform/MessageBox.h"
#include "view/KalvoView.h"

bool CKalvoView::MayClose()
{
    if (!m_Recording)
        return true;
    if (m_CloseAfterRecording)
        return false;   // already stopping
    const int answer = platform::MessageBox(
        QStringLiteral("KALVO is recording. Stop the recording and quit?\n\n"
                       "Yes stops it as Cancel All does: the file being recorded is deleted. No goes on recording."),
        QStringLiteral("KALVO"), platform::MB_YESNO | platform::MB_ICONQUESTION);
    if (answer != platform::IDYES)
        return false;
    Trace("Recording stopped: the window is closed");
    m_CloseAfterRecording = true;
    StopRecording();
    return false;
}

void CKalvoView::StopRecording()
{
    if (m_pRecordProgress)
        m_pRecordProgress->OnButtonCancelAll();
    if (m_pConversion)
        m_pConversion->OnCancel();
    if (m_Encoders)   // the encoders of the tracks read before stop too
        m_Encoders->CancelAll();
}

void CKalvoView::EndRecording()
{
    m_Recording = false;
    m_pRecordProgress = nullptr;
    m_pConversion = nullptr;
    if (m_CloseAfterRecording) {
        m_CloseAfterRecording = false;
        // Once F12's handler has returned.
        QTimer::singleShot(0, window(), &QWidget::close);
    }
}
