#include "app/VersionInfo.h"

#include "kalvo_version.h"

CVersionInfo::CVersionInfo() : m_fileVersion(QString::fromLatin1(KALVO_VERSION_COMMAS)) {}

namespace {

QString TrimLeft(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.mid(i);
}

// A part shorter than two characters gets a "0" in front.
QString Pad(const QString& part)
{
    return part.size() < 2 ? QStringLiteral("0") + part : part;
}

} // namespace

QString CVersionInfo::FormatVersionText(const QString& fileVersion)
{
    if (fileVersion.trimmed().isEmpty())
        return QStringLiteral("00.00.00.00");
    // Three parts before a comma, then the rest.
    QString rest = fileVersion;
    QString out;
    for (int i = 0; i < 3; ++i) {
        rest = TrimLeft(rest);
        const qsizetype comma = rest.indexOf(',');
        QString part = comma < 0 ? rest : rest.left(comma);
        rest = comma < 0 ? QString() : rest.mid(comma + 1);
        out += Pad(part.trimmed()) + '.';
    }
    out += Pad(TrimLeft(rest).trimmed());
    return out;
}
