#include <algorithm>

#include "settings/Property.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdlib>
#include <vector>

#include "platform/Dialogs.h"
#include "resources/DlgItem.h"
#include "resources/Icons.h"
#include "resources/resource.h"
#include "settings/Profile.h"
#include "settings/SettingsTable.h"
#include "settings/resource_settings.h"

CProperty::CProperty(const QString& caption, QWidget* parent)
    : QDialog(parent), m_Tabs(new QTabWidget(this))
{
    setWindowTitle(caption);
    setObjectName("options");
    const CProfile& p = AppProfile();

    m_PageFilename.m_strDefaultName = m_Settings.ReadString(SID_DEFAULT_SAVE_NAME);
    m_PageFilename.m_strString1 = m_Settings.ReadString(SID_STRING1);
    m_PageFilename.m_strString2 = m_Settings.ReadString(SID_STRING2);
    m_PageFilename.m_strString3 = m_Settings.ReadString(SID_STRING3);
    m_PageFilename.m_Mode = m_Settings.ReadInt(SID_FILENAME_MODE);

    m_PageSave.m_strPath = m_Settings.ReadString(SID_DEFAULT_SAVE_PATH);
    m_PageSave.m_SafetyWav = m_Settings.ReadInt(SID_SAFETY_WAV);
    m_PageSave.m_SafetyMp3 = m_Settings.ReadInt(SID_SAFETY_MP3);
    m_PageSave.m_strBitrate = QString::asprintf("%i", m_Settings.ReadInt(SID_MP3_BITRATE));
    m_PageSave.m_SaveMode = settings::SaveMode.Read(p);
    m_PageSave.m_WriteLog = settings::WriteLogAndCue.Read(p);
    m_PageSave.m_FlacLevel = std::clamp(settings::FlacLevel.Read(p), 0, 8);
    m_PageSave.m_ReplayGain = settings::WriteReplayGain.Read(p) != 0 ? 1 : 0;

    m_PageRead.m_BlocksPerRead = uint8_t(m_Settings.ReadInt(SID_SECTORS_PER_READ));
    m_PageRead.m_StartDrive = m_Settings.ReadInt(SID_START_DRIVE);
    m_PageRead.m_WaitSeconds = settings::WaitToRecord.Read(p);
    m_PageRead.m_DeleteStart = settings::DeleteNullSamplesStart.Read(p);
    m_PageRead.m_DeleteEnd = settings::DeleteNullSamplesEnd.Read(p);
    m_PageRead.m_Threshold = settings::DeleteNullSamplesThreshold.Read(p);
    m_PageRead.m_SetSpeed = m_Settings.ReadInt(SID_ENABLE_SPEED);
    m_PageRead.m_Speed = uint8_t(m_Settings.ReadInt(SID_READING_SPEED));
    m_PageRead.m_ReadMCN = settings::GetMCN.Read(p);
    m_PageRead.m_ReadMethod = settings::ReadMethod.Read(p);
    if (const int ha = settings::CdRomHAN.Read(p); ha != 255) {
        m_PageRead.m_OffsetSection = DriveSection(ha, settings::CdRomTargetN.Read(p), settings::CdRomLUN.Read(p));
        const int offset = settings::DriveReadOffset.Read(m_PageRead.m_OffsetSection);
        m_PageRead.m_ReadOffset = std::abs(offset) <= settings::kMaxDriveReadOffset ? offset : 0;
    }

    m_PagePlay.m_FirstBlocks = settings::FirstFrame.Read(p);
    m_PagePlay.m_LastBlocks = settings::LastFrame.Read(p);
    m_PagePlay.m_WholeCD = settings::AddWholeCDAsTrack.Read(p);

    for (CPropPage* page : {static_cast<CPropPage*>(&m_PageFilename), static_cast<CPropPage*>(&m_PageSave),
                            static_cast<CPropPage*>(&m_PageRead), static_cast<CPropPage*>(&m_PagePlay)})
        m_Tabs->addTab(page, page->Caption());

    // Apply stays disabled: no page marks itself modified, and nothing is
    // stored before OK.
    auto* buttons = new QDialogButtonBox(this);
    m_OK = buttons->addButton("OK", QDialogButtonBox::AcceptRole);
    m_Cancel = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    m_Apply = buttons->addButton("&Apply", QDialogButtonBox::ApplyRole);
    SetCtrlId(m_OK, IDC_SHEET_OK);
    SetCtrlId(m_Cancel, IDC_SHEET_CANCEL);
    SetCtrlId(m_Apply, ID_APPLY_NOW);
    m_OK->setDefault(true);
    m_Apply->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Tabs);
    layout->addWidget(buttons);

    connect(m_OK, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_Cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(m_Tabs, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
}

CProperty::~CProperty()
{
    // The pages are members: they leave the tabs before the tabs go.
    disconnect(m_Tabs, nullptr, this, nullptr);
    while (m_Tabs->count() > 0)
        m_Tabs->removeTab(0);
}

void CProperty::OnInitDialog()
{
    setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    for (int i = 0; i < m_Tabs->count(); ++i)
        GetPage(i)->OnInitDialog();
    m_Active = m_Tabs->currentIndex();
}

int CProperty::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this);
}

CPropPage* CProperty::GetPage(int index) const { return static_cast<CPropPage*>(m_Tabs->widget(index)); }

int CProperty::GetActiveIndex() const { return m_Tabs->currentIndex(); }

bool CProperty::SetActivePage(int index)
{
    m_Tabs->setCurrentIndex(index);
    return m_Tabs->currentIndex() == index;
}

void CProperty::OnTabChanged(int index)
{
    if (m_Switching || index == m_Active)
        return;
    // The page being left is shown again while its values are checked, so
    // a refused value keeps the focus there.
    m_Switching = true;
    m_Tabs->setCurrentIndex(m_Active);
    if (GetPage(m_Active)->OnKillActive()) {
        m_Active = index;
        m_Tabs->setCurrentIndex(index);
    }
    m_Switching = false;
}

void CProperty::OnOK()
{
    // The page in front first, then the others; a page that refuses a
    // value comes to the front with the focus on it.
    std::vector<int> order{m_Active};
    for (int i = 0; i < m_Tabs->count(); ++i)
        if (i != m_Active)
            order.push_back(i);
    for (int i : order) {
        CPropPage* page = GetPage(i);
        if (page->OnKillActive())
            continue;
        m_Switching = true;
        m_Tabs->setCurrentIndex(i);
        m_Switching = false;
        m_Active = i;
        if (QWidget* control = page->RefusedControl())
            control->setFocus();
        return;
    }
    done(QDialog::Accepted);
}

void CProperty::OnCancel() { done(QDialog::Rejected); }
