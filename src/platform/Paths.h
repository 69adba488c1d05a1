#pragma once
// Where KALVO keeps its files: the folder of the settings profile
// (~/.config/BRELLWICK), which also holds cdplayer.ini and virtual-drives.ini.
#include <QString>

namespace platform {

QString ConfigDir();          // with a trailing '/'; follows XDG_CONFIG_HOME
QString CdPlayerIniPath();    // ConfigDir() + "cdplayer.ini"
QString VirtualDrivesIniPath();
QString MusicDir();           // the user's Music folder (home when it does not exist), with a trailing '/'

} // namespace platform
