#include "common/TempProfile.h"

#include <QDir>
#include <QStandardPaths>
#include <cstdlib>

#include "platform/Paths.h"

TempProfile::TempProfile() : m_oldConfigHome(qgetenv("XDG_CONFIG_HOME")), m_oldCacheHome(qgetenv("XDG_CACHE_HOME"))
{
    qputenv("XDG_CONFIG_HOME", m_dir.path().toUtf8());
    qputenv("XDG_CACHE_HOME", (m_dir.path() + "/.cache").toUtf8());
    QDir(m_dir.path()).mkpath("BRELLWICK");
}

TempProfile::~TempProfile()
{
    qputenv("XDG_CONFIG_HOME", m_oldConfigHome);
    qputenv("XDG_CACHE_HOME", m_oldCacheHome);
}

QString TempProfile::ConfigDir() const { return platform::ConfigDir(); }
