#include "settings/PropPageSave.h"

#include <QButtonGroup>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "platform/Dialogs.h"
#include "resources/DlgItem.h"
#include "settings/resource_settings.h"

namespace {

constexpr const char* kBitrates[] = {"64", "80", "96", "112", "128", "160", "192", "224", "256", "320"};

struct ModeButton {
    int id;
    const char* text;
};

// Radio index = save mode.
constexpr ModeButton kModes[] = {
    {IDC_SAVE_MODE_WAV, "Save as WAV"},
    {IDC_SAVE_MODE_MP3, "Save as MP3"},
    {IDC_SAVE_MODE_WAV_MP3, "Save as WAV, then encode MP3"},
    {IDC_SAVE_MODE_WAV_MP3_DELETE, "Save as WAV, then encode MP3, then delete WAV"},
    {IDC_SAVE_MODE_FLAC, "Save as FLAC"},
};

} // namespace

CPropPageSave::CPropPageSave(QWidget* parent) : CPropPage(IDD_PROPPAGE_SAVE, "Save file", parent)
{
    m_editPath = MakeEdit(IDC_SAVE_PATH, 36);
    m_btnBrowse = new QPushButton("...", this);
    SetCtrlId(m_btnBrowse, IDC_SAVE_BROWSE);
    m_checkWav = MakeCheck(IDC_SAVE_SAFETY_WAV, "Safety request if WAV-file to save exists");
    m_checkMp3 = MakeCheck(IDC_SAVE_SAFETY_MP3, "Safety request if MP3-file to save exists");
    m_checkLog = MakeCheck(IDC_SAVE_WRITE_LOG, "Write the log and the cue sheet of several tracks");
    m_listBitrate = new QComboBox(this);
    SetCtrlId(m_listBitrate, IDC_SAVE_BITRATE);
    for (const char* rate : kBitrates)
        m_listBitrate->addItem(rate);
    m_listFlacLevel = new QComboBox(this);
    SetCtrlId(m_listFlacLevel, IDC_SAVE_FLAC_LEVEL);
    for (int level = 0; level <= 8; ++level)
        m_listFlacLevel->addItem(QString::number(level));
    m_checkReplayGain = MakeCheck(IDC_SAVE_REPLAYGAIN, "Write ReplayGain tags into MP3 and FLAC files");

    auto* pathLabel = new QLabel("Default path", this);
    pathLabel->setBuddy(m_editPath);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(m_editPath, 1);
    pathRow->addWidget(m_btnBrowse);

    auto* rateLabel = new QLabel("MP3 bitrate (kBit/sec)", this);
    rateLabel->setBuddy(m_listBitrate);
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(rateLabel);
    rateRow->addWidget(m_listBitrate);
    auto* levelLabel = new QLabel("FLAC compression level", this);
    levelLabel->setBuddy(m_listFlacLevel);
    rateRow->addSpacing(12);
    rateRow->addWidget(levelLabel);
    rateRow->addWidget(m_listFlacLevel);
    rateRow->addStretch(1);

    auto* group = new QGroupBox("Settings for save", this);
    auto* groupLayout = new QVBoxLayout(group);
    m_groupMode = new QButtonGroup(this);
    for (int i = 0; i < int(std::size(kModes)); ++i) {
        auto* radio = new QRadioButton(kModes[i].text, group);
        SetCtrlId(radio, kModes[i].id);
        m_groupMode->addButton(radio, i);
        groupLayout->addWidget(radio);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pathLabel);
    layout->addLayout(pathRow);
    layout->addSpacing(6);
    layout->addWidget(m_checkWav);
    layout->addWidget(m_checkMp3);
    layout->addWidget(m_checkLog);
    layout->addWidget(m_checkReplayGain);
    layout->addSpacing(6);
    layout->addLayout(rateRow);
    layout->addWidget(group);
    layout->addStretch(1);

    connect(m_btnBrowse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CPropPageSave::OnInitDialog()
{
    m_strOpenedPath = m_strPath;
    CPropPage::OnInitDialog();
}

bool CPropPageSave::CheckFolder(const QString& path)
{
    if (m_Browsing || path.isEmpty() || path == m_strOpenedPath)
        return true;
    const QFileInfo info(path);
    if (!info.isDir()) {
        Refuse(m_editPath, QStringLiteral("The folder \"%1\" does not exist.").arg(path));
        return false;
    }
    // Asking for the permission bits is not enough (root, read-only
    // mounts): try to create a file there.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".kalvo-XXXXXX")));
    if (!probe.open()) {
        Refuse(m_editPath, QStringLiteral("KALVO can't write files into the folder \"%1\".").arg(path));
        return false;
    }
    return true;
}

bool CPropPageSave::UpdateData(bool save)
{
    if (save) {
        QString path;
        if (!DdxText(true, m_editPath, path, kMaxSavePathChars) || !CheckFolder(path))
            return false;
        m_strPath = path;
    } else {
        DdxText(false, m_editPath, m_strPath);
    }
    DdxCheck(save, m_checkWav, m_SafetyWav);
    DdxCheck(save, m_checkMp3, m_SafetyMp3);
    DdxCheck(save, m_checkLog, m_WriteLog);
    if (save)
        m_strBitrate = m_listBitrate->currentIndex() >= 0 ? m_listBitrate->currentText() : QString();
    else
        m_listBitrate->setCurrentIndex(m_listBitrate->findText(m_strBitrate, Qt::MatchExactly));
    DdxRadio(save, m_groupMode, m_SaveMode);
    DdxCheck(save, m_checkReplayGain, m_ReplayGain);
    if (save)
        m_FlacLevel = std::max(0, m_listFlacLevel->currentIndex());
    else
        m_listFlacLevel->setCurrentIndex(std::clamp(m_FlacLevel, 0, 8));
    return true;
}

void CPropPageSave::OnBrowse()
{
    // The typed path is where the browser starts; whether it exists is
    // asked only when the page is left.
    m_Browsing = true;
    UpdateData(true);
    m_Browsing = false;
    QString start = m_editPath->text();
    if (start.endsWith('/') && start.size() > 1)
        start.chop(1);

    const QString chosen = platform::BrowseForFolder(this, QStringLiteral("Select a Directory"), start);
    if (chosen.isEmpty())
        return;
    m_strPath = chosen;
    m_editPath->setText(m_strPath);
}
