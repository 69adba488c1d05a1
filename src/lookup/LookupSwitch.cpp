// The switch that keeps lookups off the network.
#include "lookup/LookupSwitch.h"

#include "settings/SettingsTable.h"

#include <QByteArray>
#include <atomic>

namespace lookup {

namespace {
constexpr int kDefaultTimeoutMs = 5000;
std::atomic<bool> g_Offline{false};
std::atomic<int> g_TimeoutMs{kDefaultTimeoutMs};
} // namespace

bool LookupsEnabled()
{
    if (g_Offline)
        return false;
    const QByteArray env = qgetenv("KALVO_OFFLINE");
    if (!env.isEmpty() && env != "0")
        return false;
    return settings::LookupEnabled.Read() != 0;
}

void SetOffline(bool offline) { g_Offline = offline; }

int LookupTimeoutMs() { return g_TimeoutMs; }
void SetLookupTimeoutMs(int ms) { g_TimeoutMs = ms > 0 ? ms : kDefaultTimeoutMs; }

} // namespace lookup
