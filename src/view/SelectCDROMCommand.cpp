#include "view/SelectCDROMCommand.h"

#include <algorithm>

#include "app/FrameServices.h"
#include "app/KalvoDoc.h"
#include "devices/SelectCDROMDlg.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"

void ApplySelectCDROMChoice(const SelectCDROMChoice& choice, CKalvoDoc& doc, QWidget* view)
{
    if (doc.m_pFrame)
        doc.m_pFrame->SetDeviceMenuEntries(choice.menuEntries);
    if (!choice.found)
        return;
    if (view)
        if (QWidget* readToc = GetDlgItem(view, IDC_BUTTON_READ_TOC))
            readToc->setEnabled(true);
    doc.m_FirstSelection = 0;
    doc.m_CDROMPresent = choice.found;
    doc.m_SelectedIndex = choice.selectedIndex;
    const size_t n = std::min<size_t>(choice.drives.size(), kDeviceTableSize);
    std::copy_n(choice.drives.begin(), n, doc.m_DeviceTable);
    doc.m_SelectedDevice = choice.selected;
    if (doc.m_pFrame)
        doc.m_pFrame->SetPaneText(1, CKalvoDoc::DeviceStatusText(choice.shown));
}

int RunSelectCDROMDialog(CKalvoDoc& doc, QWidget* view, QWidget* parent)
{
    CSelectCDROMDlg dlg(&doc.m_Aspi, doc.m_FirstSelection == 1,
                        [&doc, view](const SelectCDROMChoice& c) { ApplySelectCDROMChoice(c, doc, view); }, parent);
    return dlg.DoModal();
}
