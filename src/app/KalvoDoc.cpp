#include "app/KalvoDoc.h"

#include "app/FrameServices.h"
#include "app/VersionInfo.h"
#include "resources/resource.h"

CdRomDevice CKalvoDoc::NoDevice()
{
    CdRomDevice d;
    d.m_HA = 255;
    d.m_Target = 255;
    d.m_LUN = 255;
    d.m_DriveLetter = '?';
    d.m_CDRType = 2;
    return d;
}

CKalvoDoc::CKalvoDoc()
{
    m_strVersion = CVersionInfo().GetFileVersionText();
    m_Aspi.Bind("wnaspi32.dll");
}

CKalvoDoc::~CKalvoDoc() { m_Aspi.Unbind(); }

void CKalvoDoc::SetTitle(const QString& title)
{
    m_strTitle = title.isEmpty() ? QStringLiteral("KALVO %1").arg(m_strVersion) : title;
    if (m_pFrame)
        m_pFrame->OnUpdateFrameTitle();
}

QString CKalvoDoc::DeviceStatusText(const CdRomDevice& d)
{
    // Built piece by piece: the drive's own texts may hold '%'.
    return d.m_VendorID + ' ' + d.m_ProductID + QStringLiteral(" (%1, %2, %3, ").arg(int(d.m_HA)).arg(int(d.m_Target)).arg(int(d.m_LUN)) +
           d.m_ReadModeName + ')';
}

bool CKalvoDoc::OnCmdMsg(int id)
{
    const int i = id - ID_DEVICE_CDROM1;
    if (i < 0 || i >= kQuickSelectCount)
        return false;
    m_SelectedDevice = m_DeviceTable[i];
    m_SelectedIndex = static_cast<uint8_t>(i);
    if (m_pFrame)
        m_pFrame->SetPaneText(1, DeviceStatusText(m_SelectedDevice));
    return true;
}

bool CKalvoDoc::OnUpdateCmdUI(int id, bool* checked, bool* enabled) const
{
    const int i = id - ID_DEVICE_CDROM1;
    if (i < 0 || i >= kQuickSelectCount)
        return false;
    if (checked)
        *checked = (i == m_SelectedIndex);
    if (enabled)
        *enabled = true;
    return true;
}
