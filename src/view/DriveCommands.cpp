// Drive commands the frame sends to the selected drive, each with a copy of
// the selected device record.
#include <QAbstractButton>

#include "app/KalvoDoc.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "view/KalvoView.h"

int CKalvoView::PauseSelectedDrive()
{
    return m_pDoc ? m_Device.StopPause(m_pDoc->m_SelectedDevice, false) : 0;
}

// Reset, load and eject run on a command object of their own: the view's
// keeps the status and sense of its own last request, and a failed reset
// does not report the sense of some earlier one.
int CKalvoView::ResetSelectedDrive()
{
    if (!m_pDoc)
        return 0;
    AspiDevice device;
    return device.ResetDevice(m_pDoc->m_SelectedDevice);
}

int CKalvoView::LoadEjectSelectedDrive(bool load)
{
    if (!m_pDoc)
        return 0;
    AspiDevice device;
    const int result = device.LoadEject(m_pDoc->m_SelectedDevice, load);
    // The eject pauses the drive first, and without its disc the drive
    // tells no position, so the timer would stand on the last one for
    // good: an eject, even a refused one, ends a play, running or paused.
    if (!load && m_Playing) {
        StopPositionTimer();
        m_Playing = 0;
        m_Paused = 0;
        if (auto* b = GetDlgItemAs<QAbstractButton>(this, IDC_BUTTON_STOP_PAUSE))
            b->setText(QStringLiteral("F6 Stop/Pause"));
    }
    // The disc left the drive: its rows and what they allowed go with it.
    if (!load && result == 1) {
        ClearDisc();
        EnableControl(IDC_SLIDER_POSITION, false);
    }
    return result;
}
