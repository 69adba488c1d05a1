#include "devices/SelectCDROMDlg.h"
#include "devices/DriveImage.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "devices/FindOffsetCommand.h"
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "devices/DigitalPlayback.h"
#include "devices/DriveMapProbe.h"
#include "devices/ReadModeDetection.h"
#include "devices/ScanDlg.h"
#include "devices/TestRecord.h"
#include "devices/resource_devices.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "resources/DlgItem.h"
#include "resources/Icons.h"
#include "resources/resource.h"
#include "settings/SettingsTable.h"

CSelectCDROMDlg::CSelectCDROMDlg(const AspiBinding* aspi, bool firstSelection, ChosenHandler chosen, QWidget* parent)
    : QDialog(parent), m_pAspi(aspi), m_FirstSelection(firstSelection), m_Chosen(std::move(chosen))
{
    BuildControls();
}

void CSelectCDROMDlg::BuildControls()
{
    setObjectName("dialog103");
    SetCtrlId(this, IDD_SELECT_CDROM);
    setWindowTitle("KALVO: Select CD-ROM device");

    auto* devices = new QGroupBox("SCSI-Devices", this);
    m_Tree = new QTreeWidget(devices);
    m_Tree->setHeaderHidden(true);
    // Long device lines scroll sideways instead of being cut off.
    m_Tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_Tree->header()->setStretchLastSection(false);
    m_Tree->setMinimumSize(m_Tree->fontMetrics().horizontalAdvance(
                               "Device#05: CD-ROM Device->TOSHIBA  CD-ROM XM-6201TA 1037") +
                               2 * m_Tree->indentation() + 40,
                           320);
    SetCtrlId(m_Tree, IDC_DEVICE_TREE);
    (new QVBoxLayout(devices))->addWidget(m_Tree);

    auto* drives = new QGroupBox("Select CD-ROM drive", this);
    m_List = new QListWidget(drives);
    m_List->setMinimumSize(m_List->fontMetrics().horizontalAdvance(
                               "CDR#05 (HAN 0, SCSI-ID 15, LUN 7): MATSHITA CD-ROM CR-506   1.00") + 24,
                           m_List->fontMetrics().height() * 5 + 12);
    SetCtrlId(m_List, IDC_CDROM_LIST);
    (new QVBoxLayout(drives))->addWidget(m_List);

    auto* detection = new QGroupBox("CD-ROM ReadMode Detection", this);
    m_Auto = new QRadioButton("Automatically", detection);
    m_Manual = new QRadioButton("Manually", detection);
    m_ReadModeList = new QComboBox(detection);
    m_ReadModeList->setMinimumContentsLength(18);
    SetCtrlId(m_Auto, IDC_READMODE_AUTO);
    SetCtrlId(m_Manual, IDC_READMODE_MANUAL);
    SetCtrlId(m_ReadModeList, IDC_READMODE_LIST);
    auto* detectionLayout = new QHBoxLayout(detection);
    detectionLayout->addWidget(m_Auto);
    detectionLayout->addWidget(m_Manual);
    detectionLayout->addSpacing(12);
    detectionLayout->addWidget(m_ReadModeList, 1);

    m_OK = new QPushButton("&OK", this);
    m_Cancel = new QPushButton("Cancel", this);
    m_TestRecord = new QPushButton("Test Record", this);
    m_FindOffset = new QPushButton("Find Offset", this);
    m_FindOffset->setToolTip(QStringLiteral("Find the drive's read offset with the AccurateRip database"));
    SetCtrlId(m_OK, IDC_SELECT_OK);
    SetCtrlId(m_Cancel, IDC_SELECT_CANCEL);
    SetCtrlId(m_TestRecord, IDC_TEST_RECORD);
    SetCtrlId(m_FindOffset, IDC_FIND_OFFSET);
    m_OK->setDefault(true);
    // The program's icon (120) in the dialog body, beside the buttons.
    auto* icon = new QLabel(this);
    icon->setPixmap(LoadIconResource(IDR_MAINFRAME).pixmap(32, 32));
    SetCtrlId(icon, IDR_MAINFRAME);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(icon);
    buttons->addWidget(m_TestRecord);
    buttons->addWidget(m_FindOffset);
    buttons->addStretch(1);
    buttons->addWidget(m_OK);
    buttons->addWidget(m_Cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(drives, 1);
    right->addWidget(detection);
    right->addStretch(0);
    right->addLayout(buttons);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(devices, 1);
    layout->addLayout(right, 1);

    connect(m_List, &QListWidget::currentRowChanged, this, [this] { OnSelchangeListCdrom(); });
    connect(m_List, &QListWidget::itemDoubleClicked, this, [this] { OnDblclkListCdrom(); });
    connect(m_ReadModeList, &QComboBox::activated, this, [this] { OnSelchangeComboReadMode(); });
    connect(m_Auto, &QRadioButton::clicked, this, [this] { OnRadioReadMode(); });
    connect(m_Manual, &QRadioButton::clicked, this, [this] { OnRadioReadMode(); });
    connect(m_TestRecord, &QPushButton::clicked, this, [this] { OnButtonTestRecord(); });
    connect(m_FindOffset, &QPushButton::clicked, this, [this] { OnButtonFindOffset(); });
    connect(m_OK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_Cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

void CSelectCDROMDlg::EndDialog(int code)
{
    m_Ended = true;
    m_EndCode = code;
    done(code);
}

int CSelectCDROMDlg::DoModal()
{
    if (!OnInitDialog())
        return m_EndCode;
    const int code = platform::RunModal(*this);
    return m_Ended ? m_EndCode : code;
}

bool CSelectCDROMDlg::OnInitDialog()
{
    setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    if (!m_pAspi || !m_pAspi->m_Ready) {
        EndDialog(-1);
        return false;
    }

    for (size_t i = 0; i < m_ReadModes.size(); ++i) {
        m_ReadModes[i] = kReadModes[i];
        m_ReadModeList->addItem(QString::fromLatin1(m_ReadModes[i].Name));
    }

    m_HostAdapterCount = m_pAspi->AdapterCount();
    RefreshDriveMap(m_HostAdapterCount, m_pAspi->m_hModule
                                            ? reinterpret_cast<PFN_GetASPI32DeviceNode>(platform::GetProcAddress(
                                                  m_pAspi->m_hModule, kDeviceNodeEntryPoint))
                                            : nullptr);
    // The scanning window stands over the window in front (the main frame).
    QWidget* front = QApplication::activeWindow();
    {
        CScanDlg scan(front && front != this ? front : parentWidget());
        ::ScanBus(*this, &scan);
    }
    const auto image = m_pAspi->m_hModule ? reinterpret_cast<PFN_GetASPI32DeviceImage>(platform::GetProcAddress(
                                                      m_pAspi->m_hModule, kDeviceImageEntryPoint))
                                                : nullptr;
    FillInfoTree(*this, m_Tree, m_List, m_pAspi->Messages(),
                 [image](uint8_t ha, uint8_t target, uint8_t lun) { return DriveImage(image, ha, target, lun); });

    if (m_CdRomCount == 0) {
        m_CDROMFound = 0;
        for (QWidget* w : {static_cast<QWidget*>(m_Auto), static_cast<QWidget*>(m_Manual),
                           static_cast<QWidget*>(m_List), static_cast<QWidget*>(m_ReadModeList)})
            w->setEnabled(false);
        return true;
    }

    m_CDROMFound = 1;
    const int showOnStartup = settings::ShowSelectCDROMOnStartup.Read();
    const int ha = settings::CdRomHAN.Read();
    const int target = settings::CdRomTargetN.Read();
    const int lun = settings::CdRomLUN.Read();
    const QString vendor = settings::CdRomVendorID.Read();
    const QString product = settings::CdRomProductID.Read();
    const QString revision = settings::CdRomProductVer.Read();

    bool matched = false;
    m_SelectedCDROM = 0;
    for (uint8_t i = 0; i < m_CdRomCount; ++i) {
        const CdRomDevice& d = m_CdRoms[i];
        if (d.m_HA == ha && d.m_Target == target && d.m_LUN == lun && d.m_VendorID == vendor &&
            d.m_ProductID == product && d.m_ProductVer == revision) {
            m_SelectedCDROM = i;
            matched = true;
            break;
        }
    }

    {
        const QSignalBlocker block(m_List);
        m_List->setCurrentRow(m_SelectedCDROM);
    }
    SetAutoDetect(Selected().m_CDRTypeAutoDetect);

    if (m_FirstSelection && showOnStartup == 0 && matched) {
        OnOK();
        return false;
    }
    return true;
}

void CSelectCDROMDlg::UpdateData(bool save)
{
    if (save) {
        m_ReadModeRadio = m_Manual->isChecked() ? 1 : 0;
    } else {
        m_Auto->setChecked(m_ReadModeRadio == 0);
        m_Manual->setChecked(m_ReadModeRadio == 1);
    }
}

void CSelectCDROMDlg::SelectReadModeEntry()
{
    int entry = 0;
    for (size_t i = 0; i < m_ReadModes.size(); ++i) {
        if (m_ReadModes[i].Code == Selected().m_CDRType) {
            entry = int(i);
            break;
        }
    }
    m_ReadModeList->setCurrentIndex(entry);
}

void CSelectCDROMDlg::SetAutoDetect(int flag)
{
    CdRomDevice& rec = Selected();
    rec.m_CDRTypeAutoDetect = flag;
    if (flag) {
        m_ReadModeRadio = 0;
        DetectReadMode(rec);
    } else {
        m_ReadModeRadio = 1;
    }
    m_ReadModeList->setEnabled(!flag);
    UpdateData(false);
    SelectReadModeEntry();
}

void CSelectCDROMDlg::OnSelchangeListCdrom()
{
    const int row = m_List->currentRow();
    if (row < 0 || row >= m_CdRomCount)
        return;
    m_bDeviceChanged = 1;
    m_SelectedCDROM = static_cast<uint8_t>(row);
    SetAutoDetect(Selected().m_CDRTypeAutoDetect);
}

void CSelectCDROMDlg::OnDblclkListCdrom() { OnOK(); }

void CSelectCDROMDlg::OnRadioReadMode()
{
    if (!m_CDROMFound)
        return;
    UpdateData(true);
    CdRomDevice& rec = Selected();
    if (m_ReadModeRadio == 1) {
        m_ReadModeList->setEnabled(true);
        rec.m_CDRTypeAutoDetect = 0;
    } else {
        m_ReadModeList->setEnabled(false);
        rec.m_CDRTypeAutoDetect = 1;
        DetectReadMode(rec);
    }
    SelectReadModeEntry();
}

const ReadModeInfo& CSelectCDROMDlg::ChosenReadMode() const
{
    const int entry = m_ReadModeList->currentIndex();
    return m_ReadModes[entry >= 0 && entry < int(m_ReadModes.size()) ? entry : 0];
}

void CSelectCDROMDlg::OnSelchangeComboReadMode()
{
    if (!m_CDROMFound)
        return;
    const ReadModeInfo& mode = ChosenReadMode();
    CdRomDevice& rec = Selected();
    rec.m_ModeType = mode.ModeType;
    rec.m_CDRType = mode.Code;
    rec.m_ChangeSS = mode.ChangeSS;
}

void CSelectCDROMDlg::OnButtonTestRecord()
{
    if (!m_CDROMFound)
        return;
    TestRecord(Selected(), QString::fromLatin1(ChosenReadMode().Name));
}

void CSelectCDROMDlg::OnButtonFindOffset()
{
    if (m_CDROMFound)
        RunFindOffset(Selected());
}

void CSelectCDROMDlg::OnOK()
{
    SelectCDROMChoice choice;
    if (!m_CDROMFound) {
        if (m_Chosen)
            m_Chosen(choice);
        EndDialog(platform::IDOK);
        return;
    }

    for (int i = 0; i < m_CdRomCount; ++i) {
        const CdRomDevice& d = m_CdRoms[i];
        choice.menuEntries << QString::asprintf("&%i: (%i, %i, %i) ", i + 1, d.m_HA, d.m_Target, d.m_LUN) +
                                  d.m_VendorID + ' ' + d.m_ProductID;
    }
    choice.found = m_CDROMFound;
    choice.selectedIndex = m_SelectedCDROM;

    const ReadModeInfo& chosen = ChosenReadMode();
    CdRomDevice& sel = Selected();
    if (sel.m_CDRTypeAutoDetect == 0)
        sel.m_CDRType = chosen.Code;
    sel.m_ModeType = chosen.ModeType;
    sel.m_ChangeSS = chosen.ChangeSS;

    for (int i = 0; i < m_CdRomCount; ++i) {
        CdRomDevice& d = m_CdRoms[i];
        for (const ReadModeInfo& mode : m_ReadModes) {
            if (mode.Code == d.m_CDRType) {
                d.m_ReadModeName = QString::fromLatin1(mode.Name);
                break;
            }
        }
        choice.drives.push_back(d);
        settings::DriveVendorID.Write(d.m_Section, d.m_VendorID);
        settings::DriveProductID.Write(d.m_Section, d.m_ProductID);
        settings::DriveProductVer.Write(d.m_Section, d.m_ProductVer);
        settings::DriveCDRTypeAutoDetect.Write(d.m_Section, d.m_CDRTypeAutoDetect);
        settings::DriveCDRType.Write(d.m_Section, d.m_CDRType);
        settings::DriveModeType.Write(d.m_Section, d.m_ModeType);
        settings::DriveChangeSS.Write(d.m_Section, d.m_ChangeSS);
        ApplyDigitalPlayback(d);   // the play reads with the chosen mode's command
    }

    choice.selected = sel;
    settings::CdRomVendorID.Write(sel.m_VendorID);
    settings::CdRomProductID.Write(sel.m_ProductID);
    settings::CdRomProductVer.Write(sel.m_ProductVer);
    settings::CdRomHAN.Write(sel.m_HA);
    settings::CdRomTargetN.Write(sel.m_Target);
    settings::CdRomLUN.Write(sel.m_LUN);

    // The pane names the mode chosen here, also for an automatic one.
    choice.shown = sel;
    choice.shown.m_ReadModeName = QString::fromLatin1(chosen.Name);
    if (m_Chosen)
        m_Chosen(choice);
    EndDialog(platform::IDOK);
}

void CSelectCDROMDlg::OnCancel() { EndDialog(platform::IDCANCEL); }
