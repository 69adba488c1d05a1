#include "platform/FreeDiskSpace.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>
#include <cerrno>
#include <mutex>

namespace platform {

namespace {
FreeSpaceQuery g_query;

// The mount point of a folder. Finding it reads the system's mount table, so
// the last answer is kept while the folder and its file system stay the same
// (a recording asks at every track).
QString MountRoot(const QString& folder, unsigned long fsid)
{
    static std::mutex mutex;
    static QString lastFolder;
    static unsigned long lastFsid = 0;
    static QString lastRoot;
    std::lock_guard<std::mutex> lock(mutex);
    if (lastRoot.isEmpty() || folder != lastFolder || fsid != lastFsid) {
        QString root = QStorageInfo(folder).rootPath();
        if (root.isEmpty())
            root = QStringLiteral("/");
        if (!root.endsWith('/'))
            root += '/';
        lastFolder = folder;
        lastFsid = fsid;
        lastRoot = root;
    }
    return lastRoot;
}

std::optional<DiskSpace> StatvfsQuery(const QString& folder)
{
    struct statvfs st {};
    const QByteArray path = QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (statvfs(path.constData(), &st) != 0)
        return std::nullopt; // errno set by statvfs
    DiskSpace space;
    space.freeBytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    space.volumeRoot = MountRoot(QFileInfo(folder).absoluteFilePath(), st.f_fsid);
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
