#include "platform/FreeDiskSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>

namespace platform {

namespace {
FreeSpaceQuery g_query;

std::optional<DiskSpace> StatvfsQuery(const QString& folder)
{
    struct statvfs st {};
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (statvfs(path.constData(), &st) != 0)
        return std::nullopt; // errno set by statvfs
    DiskSpace space;
    space.freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    QString root = QStorageInfo(folder).rootPath();
    if (root.isEmpty())
        root = QStringLiteral("/");
    if (!root.endsWith('/'))
        root += '/';
    space.volumeRoot = root;
    return space;
}
} // namespace

std::optional<DiskSpace> GetDiskFreeSpace(const QString& folder, int* error)
{
    errno = 0;
    std::optional<DiskSpace> space = g_query ? g_query(folder) : StatvfsQuery(folder);
    if (!space && error)
        *error = errno ? errno : EIO;
    return space;
}

void SetFreeSpaceQuery(FreeSpaceQuery query) { g_query = std::move(query); }

} // namespace platform
