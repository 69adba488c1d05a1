#include "platform/PrivateProfile.h"

#include <QFile>

#include "platform/FileLock.h"
#include "platform/IniDocument.h"
#include "platform/Paths.h"

namespace platform {

namespace {

QString WithoutTrailingBlanks(QString s)
{
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

bool HasLineBreak(const QString& s) { return s.contains('\n') || s.contains('\r'); }

// Absent is fine (empty document); unreadable is not.
bool ReadFile(const QString& path, QByteArray* bytes)
{
    QFile f(path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    return f.error() == QFile::NoError;
}

} // namespace

QString CutToCharacters(const QString& s, int max)
{
    qsizetype i = 0;
    for (int n = 0; i < s.size() && n < max; ++n)
        i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    return s.left(i);
}

QString PrivateProfilePath(const QString& file)
{
    return file.contains('/') ? file : ConfigDir() + file;
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                int bufferSize, const QString& file)
{
    if (bufferSize <= 0)
        return {};
    QString value = WithoutTrailingBlanks(def);
    QByteArray bytes;
    if (!section.isEmpty() && !key.isEmpty() && ReadFile(PrivateProfilePath(file), &bytes))
        IniDocument(bytes).Find(section.trimmed(), key.trimmed(), &value);
    return CutToCharacters(value, bufferSize - 1);
}

bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    if (s.isEmpty() || k.isEmpty() || HasLineBreak(s) || HasLineBreak(k) || s.contains(']') ||
        k.contains('=') || k.startsWith('[') || k.startsWith(';'))
        return false;
    QString v = value;
    v.replace("\r\n", " ").replace('\r', ' ').replace('\n', ' ');

    const QString path = PrivateProfilePath(file);
    // Read and rewritten under the lock: another process's edit is never lost.
    const CFileLock lock(path);
    QByteArray bytes;
    if (!ReadFile(path, &bytes))
        return false;
    IniDocument doc(bytes);
    doc.Set(s, k, v);
    return ReplaceFileAtomically(path, doc.Bytes());
}

} // namespace platform
