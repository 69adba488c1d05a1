#include "platform/PrivateProfile.h"

namespace platform {
// Filled in with the CD player database work.
QString GetPrivateProfileString(const QString&, const QString&, const QString& def, int, const QString&) { return def; }
bool WritePrivateProfileString(const QString&, const QString&, const QString&, const QString&) { return false; }
void SetProfileWriteFault(ProfileWriteFault) {}
}
