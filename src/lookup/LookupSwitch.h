#pragma once
// Whether a lookup may reach the network: the profile's [Lookup] Enabled,
// unless this run is offline (kalvo-rip --offline, or KALVO_OFFLINE set to
// anything but 0 or empty in the environment).
namespace lookup {

bool LookupsEnabled();
void SetOffline(bool offline);

// How long a lookup waits for its answer, in milliseconds (5000).
int LookupTimeoutMs();
void SetLookupTimeoutMs(int ms);   // for tests; 0 gives the default back

} // namespace lookup
