#include "platform/Paths.h"

#include <QDir>
#include <QStandardPaths>

namespace platform {

namespace {
QString WithSlash(QString s) { return s.endsWith('/') ? s : s + '/'; }
}

QString ConfigDir()
{
    return WithSlash(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)) + "BRELLWICK/";
}

QString CdPlayerIniPath() { return ConfigDir() + "cdplayer.ini"; }

QString VirtualDrivesIniPath() { return ConfigDir() + "virtual-drives.ini"; }

QString MusicDir()
{
    // A Music folder that does not exist would make every recording fail.
    QString music = QStandardPaths::writableLocation(QStandardPaths::MusicLocation);
    if (music.isEmpty() || !QDir(music).exists())
        music = QDir::homePath();
    return WithSlash(music);
}

} // namespace platform
