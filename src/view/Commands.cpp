// The view's commands: menu items, buttons and accelerators by id; Select
// CD-ROM, Edit CD-Info and Special Record.
#include <QAbstractButton>
#include <QDialog>
#include <QGroupBox>
#include <QTreeWidget>
#include <algorithm>
#include <iterator>

#include "app/KalvoDoc.h"
#include "devices/SelectCDROMDlg.h"
#include "view/SelectCDROMCommand.h"
#include "platform/MessageBox.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"

namespace {

struct CommandEntry {
    int id;
    void (CKalvoView::*handler)();
};

constexpr CommandEntry kCommands[] = {
    {ID_VIEW_TOOLTIPS, &CKalvoView::OnViewToolTips},
    {ID_VIEW_TRACE_WINDOW, &CKalvoView::OnViewTraceWindow},
    {ID_VIEW_CLEAN_TRACE, &CKalvoView::OnViewCleanTrace},
    {IDC_BUTTON_READ_TOC, &CKalvoView::OnButtonReadTOC},
    {IDC_BUTTON_SET_START, &CKalvoView::OnButtonSetStart},
    {IDC_BUTTON_SET_END, &CKalvoView::OnButtonSetEnd},
    {IDC_BUTTON_RESET_SELECTION, &CKalvoView::OnButtonResetSelection},
    {IDC_BUTTON_SAVE, &CKalvoView::OnButtonSave},
    {IDC_BUTTON_LOAD, &CKalvoView::OnButtonLoad},
    {IDC_BUTTON_RECORD, &CKalvoView::OnButtonRecord},
    {IDC_BUTTON_PLAY, &CKalvoView::OnButtonPlay},
    {IDC_BUTTON_PLAY_START, &CKalvoView::OnButtonPlayStart},
    {IDC_BUTTON_PLAY_END, &CKalvoView::OnButtonPlayEnd},
    {IDC_BUTTON_STOP_PAUSE, &CKalvoView::OnButtonStopPause},
    {IDC_BUTTON_NEXT, &CKalvoView::OnButtonNext},
    {IDC_BUTTON_PREV, &CKalvoView::OnButtonPrev},
    {IDC_BUTTON_SELECT_ALL, &CKalvoView::OnButtonSelectAll},
    {IDC_CHECK_LOOP, &CKalvoView::OnCheckLoop},
    {ID_DEVICE_SELECT_CDROM, &CKalvoView::OnDeviceSelectCDROM},
    {IDC_BUTTON_EDIT_CD_INFO, &CKalvoView::OnButtonEditCDInfo},
    {IDC_CHECK_SPECIAL_RECORD, &CKalvoView::OnCheckSpecialRecord},
    {ID_FILE_OPEN_DISC_IMAGE, &CKalvoView::OnFileOpenDiscImage},
};

} // namespace

bool CKalvoView::OnCommand(int id)
{
    if (id >= ID_DEVICE_CDROM1 && id < ID_DEVICE_CDROM1 + kQuickSelectCount) {
        OnDeviceQuickSelect(id);
        return true;
    }
    auto it = std::find_if(std::begin(kCommands), std::end(kCommands),
                           [id](const CommandEntry& e) { return e.id == id; });
    if (it == std::end(kCommands))
        return false;
    (this->*(it->handler))();
    return true;
}

bool CKalvoView::OnUpdateCmdUI(int id, bool* checked, bool* enabled) const
{
    bool on;
    switch (id) {
    case ID_VIEW_TRACE_WINDOW:
        on = m_ShowTrace != 0;
        break;
    case ID_VIEW_TOOLTIPS:
        on = settings::EnableToolTip.Read() != 0;
        break;
    case ID_VIEW_CLEAN_TRACE:
        if (enabled)
            *enabled = true;
        return true;
    default:
        return false;
    }
    if (checked)
        *checked = on;
    if (enabled)
        *enabled = true;
    return true;
}

void CKalvoView::OnDeviceSelectCDROM()
{
    if (!m_pDoc)
        return;
    // 1. and 2.
    const CdRomDevice previous = m_pDoc->m_SelectedDevice;
    CKalvoDoc& doc = *m_pDoc;
    CSelectCDROMDlg dlg(&doc.m_Aspi, doc.m_FirstSelection == 1,
                        [&doc, this](const SelectCDROMChoice& c) { ApplySelectCDROMChoice(c, doc, this); }, window());
    if (dlg.DoModal() != platform::IDOK)
        return;
    // 4. The same drive: at most its read mode changed.
    if (!dlg.m_bDeviceChanged) {
        Trace("Read mode changed");
        return;
    }
    ForgetDisc(previous);
}

void CKalvoView::OnDeviceQuickSelect(int id)
{
    if (!m_pDoc)
        return;
    const CdRomDevice previous = m_pDoc->m_SelectedDevice;
    m_pDoc->OnCmdMsg(id);
    const CdRomDevice& now = m_pDoc->m_SelectedDevice;
    if (now.m_HA != previous.m_HA || now.m_Target != previous.m_Target || now.m_LUN != previous.m_LUN)
        ForgetDisc(previous);
}

void CKalvoView::ForgetDisc(const CdRomDevice& previous)
{
    // Another drive: the old one is paused and its table of contents
    // forgotten.
    Trace("CD-ROM changed, please reread the TOC");
    StopPositionTimer();
    m_Device.StopPause(previous, false);
    ClearDisc();
}

void CKalvoView::ClearDisc()
{
    StopPositionTimer();
    EnableRecordControls(0);
    EnableControl(IDC_BUTTON_EDIT_CD_INFO, false);
    EnableControl(IDC_BUTTON_SELECT_ALL, false);
    SetTocCaption(QStringLiteral("Table Of Content"));
    // Nothing of the other disc stays current, so no command plays or
    // records from it before the next Read TOC.
    m_TocRead = 0;
    m_EntryCount = 0;
    m_MultiSelect = 0;
    m_SelectedTrack = -1;
    if (m_lstTOC)
        m_lstTOC->clear();
    m_RecordStart.Clear();
    SetRecordStart(m_RecordStart);
    m_RecordEnd.Clear();
    SetRecordEnd(m_RecordEnd);
    m_RangeLength.Clear();
    SetupPositionSlider(1, 0, 0);
}

void CKalvoView::OnButtonEditCDInfo()
{
    if (!m_TocRead || !m_EditCDInfo)
        return;
    int row = 0;
    if (m_EditCDInfo(this, &row) != QDialog::Accepted)
        return;
    FillTocList();
    m_SelectedTrack = -1;
    MoveCurrentRow(row);
}

void CKalvoView::OnCheckSpecialRecord()
{
    auto* check = GetDlgItemAs<QAbstractButton>(this, IDC_CHECK_SPECIAL_RECORD);
    settings::SpecialRecord.Write(check && check->isChecked() ? 1 : 0);
}
