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

// nullopt when the folder does not exist or cannot be queried.
std::optional<DiskSpace> GetDiskFreeSpace(const QString& folder);

using FreeSpaceQuery = std::function<std::optional<DiskSpace>(const QString& folder)>;
void SetFreeSpaceQuery(FreeSpaceQuery query); // empty restores statvfs

} // namespace platform
