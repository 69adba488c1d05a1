#pragma once
// GetDiskFreeSpace: free bytes for the folder that holds a path, and the
// volume root (mount point) to name in messages. Replaceable in tests.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace platform {

struct DiskSpace {
    uint64_t freeBytes = 0;
    QString volumeRoot; // mount point of the folder, with a trailing '/'
};

// nullopt when the folder does not exist or cannot be queried; then *error
// (when given) holds the system's error number (never 0).
std::optional<DiskSpace> GetDiskFreeSpace(const QString& folder, int* error = nullptr);

// A replacing query that fails returns nullopt and sets errno to the number
// it wants reported.
using FreeSpaceQuery = std::function<std::optional<DiskSpace>(const QString& folder)>;
void SetFreeSpaceQuery(FreeSpaceQuery query); // empty restores statvfs

} // namespace platform
