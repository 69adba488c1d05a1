#include "settings/PropPageRead.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "resources/Controls.h"
#include "resources/DlgItem.h"
#include "settings/SettingsTable.h"
#include "settings/resource_settings.h"

const ReadSpeedEntry kReadSpeeds[9] = {
    {"Maximum", 255}, {"1", 1}, {"2", 2}, {"4", 4}, {"6", 6}, {"8", 8}, {"10", 10}, {"12", 12}, {"16", 16},
};

namespace {

// "label [edit][spin]" on one line.
QHBoxLayout* NumberRow(QWidget* page, const char* text, QLineEdit* edit, CSpinButton* spin)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(text, page);
    label->setBuddy(edit);
    row->addWidget(label);
    row->addWidget(edit);
    row->addWidget(spin);
    row->addStretch(1);
    return row;
}

} // namespace

CPropPageRead::CPropPageRead(QWidget* parent) : CPropPage(IDD_PROPPAGE_READ, "Read", parent)
{
    m_editBlocks = MakeEdit(IDC_READ_BLOCKS, 3);
    m_spinBlocks = MakeSpin(IDC_READ_BLOCKS_SPIN, m_editBlocks);
    m_checkRetry = MakeCheck(IDC_READ_RETRY, "&Automatically retry on READ errors");
    m_checkSetSpeed = MakeCheck(IDC_READ_SET_SPEED, "Set Read Speed (only valid for ReadMode &MMC)");
    m_listSpeed = new QComboBox(this);
    SetCtrlId(m_listSpeed, IDC_READ_SPEED);
    m_listSpeed->setMinimumContentsLength(8);
    m_checkStartDrive =
        MakeCheck(IDC_READ_START_DRIVE, "Start drive before record (&BUGFIX, only necessary for some drives: e.g. PIONEER)");
    m_editWait = MakeEdit(IDC_READ_WAIT, 3);
    m_spinWait = MakeSpin(IDC_READ_WAIT_SPIN, m_editWait);
    m_checkDeleteStart =
        MakeCheck(IDC_READ_DELETE_START, "Delete silence (NULL samples) at the &START of the recorded WAV-file");
    m_checkDeleteEnd = MakeCheck(IDC_READ_DELETE_END, "Delete silence (NULL samples) at the &END of the recorded WAV-file");
    m_editThreshold = MakeEdit(IDC_READ_THRESHOLD, 4);
    m_spinThreshold = MakeSpin(IDC_READ_THRESHOLD_SPIN, m_editThreshold);
    m_checkMCN = MakeCheck(IDC_READ_MCN, "Read &MCN (UPC/EAN code)");
    m_checkMCN->setVisible(false);
    m_listReadMethod = new QComboBox(this);
    SetCtrlId(m_listReadMethod, IDC_READ_METHOD);
    for (const char* method : {"Burst (each block once)", "Secure (every sample proves itself)", "Test and copy"})
        m_listReadMethod->addItem(method);
    m_editOffset = MakeEdit(IDC_READ_OFFSET, 5);

    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(m_checkSetSpeed);
    speedRow->addWidget(m_listSpeed);
    speedRow->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(NumberRow(this, "Blocks per &Read (1-27)", m_editBlocks, m_spinBlocks));
    layout->addWidget(m_checkRetry);
    layout->addLayout(speedRow);
    layout->addSpacing(6);
    layout->addWidget(m_checkStartDrive);
    auto* waitRow = NumberRow(this, "Read will start after (1-10 sec)", m_editWait, m_spinWait);
    waitRow->insertSpacing(0, 20);
    layout->addLayout(waitRow);
    layout->addSpacing(6);
    layout->addWidget(m_checkDeleteStart);
    layout->addWidget(m_checkDeleteEnd);
    auto* thresholdRow = NumberRow(this, "Threshold \"NULL\" sample (0-127)", m_editThreshold, m_spinThreshold);
    thresholdRow->insertSpacing(0, 20);
    layout->addLayout(thresholdRow);
    layout->addWidget(m_checkMCN);
    layout->addSpacing(6);
    auto* methodRow = new QHBoxLayout;
    auto* methodLabel = new QLabel("Read &method", this);
    methodLabel->setBuddy(m_listReadMethod);
    methodRow->addWidget(methodLabel);
    methodRow->addWidget(m_listReadMethod);
    methodRow->addStretch(1);
    layout->addLayout(methodRow);
    auto* offsetRow = new QHBoxLayout;
    auto* offsetLabel = new QLabel("Read &offset of the selected drive (samples, -5880 to 5880)", this);
    offsetLabel->setBuddy(m_editOffset);
    offsetRow->addWidget(offsetLabel);
    offsetRow->addWidget(m_editOffset);
    offsetRow->addStretch(1);
    layout->addLayout(offsetRow);
    layout->addStretch(1);

    connect(m_checkSetSpeed, &QCheckBox::clicked, this, [this] { OnSetSpeed(); });
    connect(m_checkStartDrive, &QCheckBox::clicked, this, [this] { OnStartDrive(); });
    connect(m_listSpeed, &QComboBox::currentIndexChanged, this, [this] { OnSpeedChange(); });
}

bool CPropPageRead::UpdateData(bool save)
{
    int blocks = m_BlocksPerRead;
    if (!DdxInt(save, m_editBlocks, blocks, 1, 27))
        return false;
    m_BlocksPerRead = uint8_t(blocks);
    DdxCheck(save, m_checkRetry, m_Retry);
    DdxCheck(save, m_checkSetSpeed, m_SetSpeed);
    DdxCheck(save, m_checkStartDrive, m_StartDrive);
    if (!DdxInt(save, m_editWait, m_WaitSeconds, 1, 10))
        return false;
    DdxCheck(save, m_checkDeleteStart, m_DeleteStart);
    DdxCheck(save, m_checkDeleteEnd, m_DeleteEnd);
    if (!DdxInt(save, m_editThreshold, m_Threshold, 0, 127))
        return false;
    DdxCheck(save, m_checkMCN, m_ReadMCN);
    if (save)
        m_ReadMethod = std::max(0, m_listReadMethod->currentIndex());
    else
        m_listReadMethod->setCurrentIndex(m_ReadMethod >= 0 && m_ReadMethod <= 2 ? m_ReadMethod : 0);
    if (!m_OffsetSection.isEmpty() && !DdxInt(save, m_editOffset, m_ReadOffset, -settings::kMaxDriveReadOffset, settings::kMaxDriveReadOffset))
        return false;
    return true;
}

void CPropPageRead::OnInitDialog()
{
    CPropPage::OnInitDialog();
    m_spinBlocks->SetRange(1, 27);
    m_listSpeed->setEnabled(m_SetSpeed != 0);
    m_spinWait->SetRange(1, 10);
    m_editWait->setEnabled(m_StartDrive != 0);
    m_spinThreshold->SetRange(0, 127);
    m_editOffset->setEnabled(!m_OffsetSection.isEmpty());
    if (m_OffsetSection.isEmpty())
        m_editOffset->setPlaceholderText("none");   // no drive selected yet
    for (QLineEdit* e : {m_editBlocks, m_editWait, m_editThreshold})
        emit e->textChanged(e->text());   // the spins follow their edits

    // Filling the list selects nothing by itself; the stored speed is only
    // changed by the user's own choice.
    const QSignalBlocker block(m_listSpeed);
    m_listSpeed->clear();
    int selected = 0;
    for (int i = 0; i < int(std::size(kReadSpeeds)); ++i) {
        m_listSpeed->addItem(kReadSpeeds[i].text);
        if (kReadSpeeds[i].value == m_Speed)
            selected = i;
    }
    m_listSpeed->setCurrentIndex(selected);
}

void CPropPageRead::OnSetSpeed()
{
    UpdateData(true);
    m_listSpeed->setEnabled(m_SetSpeed != 0);
}

void CPropPageRead::OnStartDrive()
{
    UpdateData(true);
    m_editWait->setEnabled(m_StartDrive != 0);
}

void CPropPageRead::OnSpeedChange()
{
    const int index = m_listSpeed->currentIndex();
    m_Speed = uint8_t(index > 0 && index < int(std::size(kReadSpeeds)) ? kReadSpeeds[index].value : 255);
}
