// File > Open disc image: a .cue sheet chosen in a file dialog goes into a
// virtual drive for as long as KALVO runs (virtual-drives.ini stays as it
// is); that drive becomes the selected one and its table of contents is read.
#include <QFileInfo>

#include "app/FrameServices.h"
#include "app/KalvoDoc.h"
#include "devices/DriveImage.h"
#include "platform/Dialogs.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"

namespace {

// The virtual drive to take the image: the selected drive when it is one,
// else the first of the device table; -1 for none, -2 for the selected one.
int VirtualDriveFor(const CKalvoDoc& doc, PFN_GetASPI32DeviceImage image)
{
    const CdRomDevice& sel = doc.m_SelectedDevice;
    if (doc.m_CDROMPresent && !DriveImage(image, sel.m_HA, sel.m_Target, sel.m_LUN).isEmpty())
        return -2;
    for (int i = 0; i < kDeviceTableSize; ++i) {
        const CdRomDevice& d = doc.m_DeviceTable[i];
        if (!d.m_VendorID.isEmpty() && !DriveImage(image, d.m_HA, d.m_Target, d.m_LUN).isEmpty())
            return i;
    }
    return -1;
}

} // namespace

void CKalvoView::OnFileOpenDiscImage()
{
    if (!m_pDoc)
        return;
    const QString caption = QStringLiteral("Open disc image");
    const platform::HMODULE layer = m_pDoc->m_Aspi.m_hModule;
    const auto image = layer ? reinterpret_cast<PFN_GetASPI32DeviceImage>(
                                   platform::GetProcAddress(layer, kDeviceImageEntryPoint))
                             : nullptr;
    const auto load = layer ? reinterpret_cast<PFN_LoadASPI32DiscImage>(
                                  platform::GetProcAddress(layer, kLoadDiscImageEntryPoint))
                            : nullptr;
    const int drive = m_pDoc->m_CDROMPresent && image && load ? VirtualDriveFor(*m_pDoc, image) : -1;
    if (drive == -1) {
        platform::MessageBox(QStringLiteral("There is no virtual drive to hold a disc image. Choose one in Device > "
                                            "Select CD-ROM first."),
                             caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    const QString path = platform::GetOpenFileName(this, caption, settings::DefaultSavePath.Read(),
                                                   QStringLiteral("Cue sheets (*.cue)"));
    if (path.isEmpty())
        return;
    const CdRomDevice target = drive == -2 ? m_pDoc->m_SelectedDevice : m_pDoc->m_DeviceTable[drive];
    char why[1024] = {};
    if (load(target.m_HA, target.m_Target, target.m_LUN, path.toUtf8().constData(), why, sizeof why) != SS_COMP) {
        const QString text = QStringLiteral("Can't open the disc image %1:\n%2").arg(path, QString::fromUtf8(why));
        TraceText(text);
        platform::MessageBox(text, caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }
    const CdRomDevice previous = m_pDoc->m_SelectedDevice;
    if (drive >= 0) {
        // Another drive holds it now: it becomes the selected one.
        m_pDoc->m_SelectedDevice = target;
        m_pDoc->m_SelectedIndex = static_cast<uint8_t>(drive);
        if (m_pDoc->m_pFrame)
            m_pDoc->m_pFrame->SetPaneText(1, CKalvoDoc::DeviceStatusText(target));
        ForgetDisc(previous);
    } else {
        ClearDisc();
    }
    Trace("Disc image %s in %s", path.toUtf8().constData(), CKalvoDoc::DeviceStatusText(target).toUtf8().constData());
    OnButtonReadTOC();
}
