#include "platform/Version.h"

#include <optional>

namespace platform {

namespace {
std::optional<OsVersionInfo> g_override;
}

OsVersionInfo GetVersion() { return g_override ? *g_override : OsVersionInfo{}; }

void SetVersion(const OsVersionInfo* info)
{
    if (info)
        g_override = *info;
    else
        g_override.reset();
}

} // namespace platform
