#include "settings/Profile.h"

#include <QSettings>

#include "platform/FileLock.h"
#include "platform/Paths.h"

namespace {

QString KeyOf(const QString& section, const QString& entry)
{
    QString group = section;
    group.replace('\\', '/');
    return group + '/' + entry;
}

QSettings Open() { return QSettings(CProfile::ProfilePath(), QSettings::IniFormat); }

} // namespace

QString CProfile::ProfilePath() { return platform::ConfigDir() + "KALVO.conf"; }

int CProfile::GetProfileInt(const QString& section, const QString& entry, int def) const
{
    const QVariant v = Open().value(KeyOf(section, entry));
    if (!v.isValid())
        return def;
    bool ok = false;
    const qlonglong n = v.toString().trimmed().toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > UINT32_MAX)
        return def;
    return static_cast<int>(static_cast<uint32_t>(n));
}

bool CProfile::WriteProfileInt(const QString& section, const QString& entry, int value)
{
    const platform::CFileLock lock(ProfilePath());   // another process's edit is never lost
    QSettings s = Open();
    s.setValue(KeyOf(section, entry), static_cast<qulonglong>(static_cast<uint32_t>(value)));
    s.sync();
    return s.status() == QSettings::NoError;
}

QString CProfile::GetProfileString(const QString& section, const QString& entry, const QString& def) const
{
    const QVariant v = Open().value(KeyOf(section, entry));
    if (!v.isValid())
        return def;
    // An unquoted text with commas (edited by hand) comes back as a list.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(", ");
    return v.toString();
}

bool CProfile::WriteProfileString(const QString& section, const QString& entry, const QString& value)
{
    const platform::CFileLock lock(ProfilePath());
    QSettings s = Open();
    s.setValue(KeyOf(section, entry), value);
    s.sync();
    return s.status() == QSettings::NoError;
}

namespace {
CProfile g_defaultProfile;
CProfile* g_profile = &g_defaultProfile;
}

CProfile& AppProfile() { return *g_profile; }
void SetAppProfile(CProfile* profile) { g_profile = profile ? profile : &g_defaultProfile; }
