// Drive commands the frame sends to the selected drive, each with a copy of
// the selected device record.
#include "app/KalvoDoc.h"
#include "view/KalvoView.h"

int CKalvoView::PauseSelectedDrive()
{
    return m_pDoc ? m_Device.StopPause(m_pDoc->m_SelectedDevice, false) : 0;
}

int CKalvoView::ResetSelectedDrive()
{
    return m_pDoc ? m_Device.ResetDevice(m_pDoc->m_SelectedDevice) : 0;
}

int CKalvoView::LoadEjectSelectedDrive(bool load)
{
    return m_pDoc ? m_Device.LoadEject(m_pDoc->m_SelectedDevice, load) : 0;
}
