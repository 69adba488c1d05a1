#pragma once
// GetVersionExA. On Linux the program reports the NT family, major version 5,
// so that the drive-letter lookup takes the path our registry view serves.
#include <cstdint>

namespace platform {

constexpr uint32_t VER_PLATFORM_WIN32_WINDOWS = 1; // Windows 95/98
constexpr uint32_t VER_PLATFORM_WIN32_NT = 2;

struct OsVersionInfo {
    uint32_t majorVersion = 5;
    uint32_t minorVersion = 0;
    uint32_t buildNumber = 2195;
    uint32_t platformId = VER_PLATFORM_WIN32_NT;
};

OsVersionInfo GetVersion();
void SetVersion(const OsVersionInfo* info); // tests; nullptr restores the default

} // namespace platform
