#include "settings/SaveFileDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeView>
#include <QListView>
#include <QStyle>
#include <QUrl>
#include <QRadioButton>
#include <algorithm>
#include <climits>

#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "resources/DlgItem.h"
#include "resources/Icons.h"
#include "resources/resource.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

namespace {

constexpr int kFileNameLimit = 255;   // bytes of one name

struct ModeButton {
    int mode;
    int ctrlId;
    const char* text;
};
// In group order; the value of each is its save mode.
constexpr ModeButton kModeButtons[] = {
    {0, IDC_RADIO_SAVE_WAV, "Save as WAV"},
    {1, IDC_RADIO_SAVE_MP3, "Save as MP3"},
    {2, IDC_RADIO_SAVE_WAV_MP3, "Save as WAV, then encode MP3"},
    {3, IDC_RADIO_SAVE_WAV_MP3_DELETE, "Save as WAV, then encode MP3, then delete WAV"},
    {settings::kSaveModeFlac, IDC_RADIO_SAVE_FLAC, "Save as FLAC"},
};

// "Wave-file|*.wav|| " -> "Wave-file (*.wav)"; pairs end at an empty name.
QStringList QtFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].trimmed().isEmpty())
            break;
        filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')));
    }
    return filters;
}

// The modes that write an encoded file while reading, instead of a WAV:
// their file's extension and its "Files of type" entry.
struct EncodedKind {
    int mode;
    const char* suffix;
    const char* filter;
};
constexpr EncodedKind kEncodedKinds[] = {
    {kSaveModeMp3, "mp3", "MP3-file (*.mp3)"},
    {settings::kSaveModeFlac, "flac", "FLAC-file (*.flac)"},
};

const EncodedKind* EncodedKindOf(int mode)
{
    for (const EncodedKind& k : kEncodedKinds)
        if (k.mode == mode)
            return &k;
    return nullptr;
}

const EncodedKind* EncodedKindOfSuffix(const QString& suffix)
{
    for (const EncodedKind& k : kEncodedKinds)
        if (suffix == QLatin1String(k.suffix))
            return &k;
    return nullptr;
}

} // namespace

const QStringList& CSaveFileDialog::Bitrates()
{
    static const QStringList rates = {"64", "80", "96", "112", "128", "160", "192", "224", "256", "320"};
    return rates;
}

CSaveFileDialog::CSaveFileDialog(bool openFileDialog, const QString& defaultExt, const QString& fileName,
                                 unsigned flags, const QString& filter, QWidget* parent)
    : QFileDialog(parent), m_flags(flags | OFN_ENABLETEMPLATE)
{
    SetCtrlId(this, IDD_SAVE_OPTIONS);
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(openFileDialog ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(openFileDialog ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // The program asks itself before it overwrites a file.
    setOption(QFileDialog::DontConfirmOverwrite, (m_flags & OFN_OVERWRITEPROMPT) == 0);
    m_defaultExt = defaultExt;
    if (m_defaultExt.startsWith(QLatin1String("*.")))
        m_defaultExt.remove(0, 2);
    else if (m_defaultExt.startsWith(QLatin1Char('.')))
        m_defaultExt.remove(0, 1);
    m_filters = QtFilters(filter);
    if (!m_filters.isEmpty())
        setNameFilters(m_filters);
    if (!fileName.isEmpty()) {
        const QFileInfo info(fileName);
        if (fileName.contains(QLatin1Char('/')))
            setDirectory(info.absolutePath());
        selectFile(info.fileName());
    }
    setWindowTitle(QStringLiteral("KALVO: Save file"));

    CSettingsStore settings;
    m_nSaveMode = settings::SaveMode.Read();
    // A mode the program does not know is recorded as WAV.
    if (m_nSaveMode < 0 || m_nSaveMode > settings::kSaveModeFlac)
        m_nSaveMode = 0;
    m_strBitrate = QString::asprintf("%i", settings.ReadInt(SID_MP3_BITRATE));

    OnInitDialog();
}

void CSaveFileDialog::OnInitDialog()
{
    // The "Save Options" area below the standard controls.
    m_options = new QGroupBox(QStringLiteral("Save Options"), this);
    SetCtrlId(m_options, IDC_SAVE_OPTIONS_GROUP);
    auto* grid = new QGridLayout(m_options);
    m_modes = new QButtonGroup(this);
    int row = 0;
    for (const ModeButton& b : kModeButtons) {
        auto* radio = new QRadioButton(QString::fromLatin1(b.text), m_options);
        SetCtrlId(radio, b.ctrlId);
        m_modes->addButton(radio, b.mode);
        grid->addWidget(radio, row++, 0);
        connect(radio, &QRadioButton::clicked, this, [this] { OnSaveMode(); });
    }
    auto* label = new QLabel(QStringLiteral("Bitrate (kBit/sec)"), m_options);
    SetCtrlId(label, IDC_BITRATE_LABEL);
    m_bitrates = new QComboBox(m_options);
    SetCtrlId(m_bitrates, IDC_BITRATE_LIST);
    label->setBuddy(m_bitrates);
    grid->addWidget(label, 0, 1);
    grid->addWidget(m_bitrates, 1, 1);
    grid->setColumnStretch(0, 1);
    if (auto* l = qobject_cast<QGridLayout*>(layout()))
        l->addWidget(m_options, l->rowCount(), 0, 1, l->columnCount());

    // The places: the computer, the home folder and its Music folder; the
    // side bar wide enough for their names.
    QList<QUrl> places{QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath())};
    if (QDir(QDir::homePath() + QStringLiteral("/Music")).exists())
        places << QUrl::fromLocalFile(QDir::homePath() + QStringLiteral("/Music"));
    setSidebarUrls(places);
    if (auto* side = findChild<QListView*>(QStringLiteral("sidebar"))) {
        int width = 0;
        for (int i = 0; i < side->model()->rowCount(); ++i)
            width = std::max(width, side->sizeHintForIndex(side->model()->index(i, 0)).width());
        side->setMinimumWidth(width + 2 * side->frameWidth() + side->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    }
    // The detail columns (size, type, date) show their whole text.
    if (auto* details = findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < header->count(); ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }

    setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    m_bitrates->setEnabled(settings::SaveModeTakesBitrate(m_nSaveMode));
    m_bitrates->addItems(Bitrates());
    UpdateData(false);
    ShowModeFilter();
    connect(m_bitrates, &QComboBox::activated, this, [this] { OnSelChangeBitrate(); });
}

void CSaveFileDialog::UpdateData(bool save)
{
    if (save) {
        m_nSaveMode = std::max(0, m_modes->checkedId());
        m_strBitrate = m_bitrates->currentIndex() >= 0 ? m_bitrates->currentText() : QString();
        return;
    }
    if (QAbstractButton* b = m_modes->button(m_nSaveMode))
        b->setChecked(true);
    int match = -1;
    if (!m_strBitrate.isEmpty())
        for (int i = 0; i < m_bitrates->count() && match < 0; ++i)
            if (m_bitrates->itemText(i).startsWith(m_strBitrate))
                match = i;
    m_bitrates->setCurrentIndex(match);
}

void CSaveFileDialog::OnSaveMode()
{
    UpdateData(true);
    m_bitrates->setEnabled(settings::SaveModeTakesBitrate(m_nSaveMode));
    UpdateData(false);
    ShowModeFilter();
}

void CSaveFileDialog::OnSelChangeBitrate() { UpdateData(true); }

QString CSaveFileDialog::ChosenPath() const
{
    QString path = selectedFiles().value(0);
    if (path.isEmpty() || m_defaultExt.isEmpty() || QFileInfo(path).isDir())
        return path;
    // A name typed with ".wav", or with the extension of the file an
    // encoding mode writes (".mp3" with Save as MP3), keeps it; any other
    // name (a title like "Vol. 2") gets the default extension, and the
    // encoding modes name their file after it. In the modes that record a
    // WAV first, "song.mp3" records song.wav (and encodes song.mp3).
    const EncodedKind* kind = EncodedKindOf(m_modes ? m_modes->checkedId() : m_nSaveMode);
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("wav") && !EncodedKindOfSuffix(suffix))
        return path + QLatin1Char('.') + m_defaultExt;
    if (kind || suffix == QLatin1String("wav"))
        return path;
    return path.chopped(suffix.size()) + QStringLiteral("wav");
}

void CSaveFileDialog::ShowModeFilter()
{
    // The file list shows the kind of file the chosen mode writes.
    if (m_filters.isEmpty())
        return;
    const EncodedKind* kind = m_modes ? EncodedKindOf(m_modes->checkedId()) : nullptr;
    const QStringList filters = kind ? QStringList{QString::fromLatin1(kind->filter)} : m_filters;
    if (nameFilters() != filters)
        setNameFilters(filters);
}

QString CSaveFileDialog::CheckPath(const QString& path) const
{
    const QFileInfo info(path);
    if (path.isEmpty() || info.fileName().isEmpty())
        return QStringLiteral("No file name was given.");
    if ((m_flags & OFN_PATHMUSTEXIST) && !info.absoluteDir().exists())
        return QStringLiteral("%1\nThe folder does not exist. Check the path and try again.").arg(path);
    if (info.fileName().toUtf8().size() > kFileNameLimit || path.toUtf8().size() >= PATH_MAX)
        return QStringLiteral("%1\nThe name is too long for the file system.").arg(path);
    return QString();
}

void CSaveFileDialog::accept()
{
    const QString path = selectedFiles().value(0);
    // A folder typed into the name field is opened, as usual.
    if (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const QString problem = CheckPath(ChosenPath());
        if (!problem.isEmpty()) {
            platform::MessageBox(problem, windowTitle(), platform::MB_OK | platform::MB_ICONWARNING);
            return;
        }
    }
    QFileDialog::accept();
}

int CSaveFileDialog::DoModal()
{
    const int result = platform::RunModal(*this);
    if (result == QDialog::Rejected)
        return platform::IDCANCEL;
    if (result != QDialog::Accepted)
        return kSaveDialogFailed;
    m_strPathName = ChosenPath();
    if (!CheckPath(m_strPathName).isEmpty())
        return kSaveDialogFailed;
    return platform::IDOK;
}
