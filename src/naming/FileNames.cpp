#include "naming/FileNames.h"

#include "naming/FilenameCompiler.h"
#include "scsi/Toc.h"
#include "settings/SettingsStore.h"

#include <climits>

int ReplaceInvalidFileChars(QString& name)
{
    static const QString kInvalid = QStringLiteral("/\\*<>:?\"|");
    for (QChar& c : name)
        if (kInvalid.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    return static_cast<int>(name.size());
}

namespace naming {

namespace {

QString Numbered(const QString& defaultName, int index)
{
    return defaultName + QString::asprintf("%02i", index + 1);
}

// The longest prefix of name whose UTF-8 form fits maxBytes, cut between characters.
QString CutToBytes(const QString& name, int maxBytes)
{
    if (name.toUtf8().size() <= maxBytes)
        return name;
    QString cut;
    int bytes = 0;
    for (qsizetype i = 0; i < name.size();) {
        const qsizetype n = name.at(i).isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const int b = static_cast<int>(name.mid(i, n).toUtf8().size());
        if (bytes + b > maxBytes)
            break;
        cut += name.mid(i, n);
        bytes += b;
        i += n;
    }
    return cut;
}

// A sanitised name that names a visible file inside the folder: leading
// dots go ("...And Justice" stays readable, a name of dots becomes empty).
QString Safe(QString name)
{
    ReplaceInvalidFileChars(name);
    qsizetype dots = 0;
    while (dots < name.size() && name.at(dots) == QLatin1Char('.'))
        ++dots;
    return CutToBytes(name.mid(dots), kMaxStemBytes);
}

bool Unusable(const QString& name) { return name.isEmpty(); }

} // namespace

bool IsUsableTitle(const QString& title)
{
    if (title.isEmpty())
        return false;
    const QString head = title.left(5);
    return head != QLatin1String("Title") && head != QLatin1String("Titel");
}

QString BuildTrackName(int mode, const QString& defaultName, int index, const QString& cdTitle,
                       const QString& artist, const QString& trackTitle)
{
    QString name;
    if (mode == kSongTitle) {
        name = IsUsableTitle(trackTitle) ? trackTitle : Numbered(defaultName, index);
    } else if (mode == kDefaultNumbered) {
        name = Numbered(defaultName, index);
    } else {
        CFilenameCompiler compiler;
        compiler.LoadFromSettings();
        compiler.SetTrackInfo(cdTitle, artist, trackTitle, index + 1);
        compiler.Compose(name);
    }
    name = Safe(name);
    if (Unusable(name))
        name = Safe(Numbered(defaultName, index));
    return name;
}

QString BuildTrackName(int mode, const QString& defaultName, int index, const TOCInfo& toc)
{
    const QString title = index >= 0 && index < kMaxTocEntries ? toc.Entries[index].Title : QString();
    return BuildTrackName(mode, defaultName, index, toc.Title, toc.Artist, title);
}

QString BuildProposal(int mode, const QString& defaultSavePath, const QString& defaultName, const TOCInfo& toc,
                      int currentIndex, bool multiSelect)
{
    QString name;
    if (multiSelect || currentIndex < 0) {
        // Several tracks: the proposal only chooses the folder.
        name = Safe(defaultName);
        if (Unusable(name))
            name = Safe(Numbered(defaultName, 0));
    } else {
        name = BuildTrackName(mode, defaultName, currentIndex, toc);
    }
    return defaultSavePath + name;
}

QString BuildProposal(const TOCInfo& toc, int currentIndex, bool multiSelect)
{
    CSettingsStore settings;
    return BuildProposal(settings.ReadInt(SID_FILENAME_MODE), settings.ReadString(SID_DEFAULT_SAVE_PATH),
                         settings.ReadString(SID_DEFAULT_SAVE_NAME), toc, currentIndex, multiSelect);
}

QString BuildDiscName(const QString& discTitle, const QString& defaultName)
{
    for (const QString& candidate : {IsUsableTitle(discTitle) ? discTitle : QString(), defaultName})
        if (const QString name = Safe(candidate.trimmed()); !Unusable(name))
            return name;
    return QStringLiteral("KALVO");
}

QString BuildTrackPath(const QString& folder, const QString& name)
{
    const QString path = folder + name + QStringLiteral(".wav");
    if (path.toUtf8().size() >= PATH_MAX)
        return QString();
    return path;
}

QString FolderOfChosenPath(const QString& chosenPath)
{
    const qsizetype slash = chosenPath.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : chosenPath.left(slash + 1);
}

} // namespace naming
