// The folder a recording saves to, tried before the first track: when no
// file can be made there, one message names the folder and the reason.
#include "view/SaveFolder.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// 0 when a file can be made in folder, else the errno of the try. An
// unnamed file where the file system has them, else a named one that goes
// again at once; the permission bits alone do not tell (root, read-only
// mounts, ACLs).
int TryCreateIn(const QString& folder)
{
    const QByteArray dir = QFile::encodeName(folder);
    int fd = ::open(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return 0;
    }
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return errno;
    QByteArray probe = dir + "/.kalvo-probe-XXXXXX";
    fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(probe.constData());
    return 0;
}

} // namespace

QString SaveFolderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    int error = 0;
    if (!info.exists())
        error = ENOENT;
    else if (!info.isDir())
        error = ENOTDIR;
    else
        error = TryCreateIn(folder);
    if (error == 0)
        return QString();
    return QStringLiteral("KALVO can't save in the folder %1: %2.\n\nNothing was recorded. Choose another folder, "
                          "or one you may write to.")
        .arg(folder, QString::fromLocal8Bit(std::strerror(error)));
}
