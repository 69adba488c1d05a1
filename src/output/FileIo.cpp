#include "output/FileIo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/OutputFile.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace output {

ssize_t FileIo::Write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
ssize_t FileIo::Read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t FileIo::PRead(int fd, void* buf, size_t n, off_t offset) { return ::pread(fd, buf, n, offset); }
off_t FileIo::Seek(int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); }
int FileIo::Truncate(int fd, off_t length) { return ::ftruncate(fd, length); }
void FileIo::StartWriteback(int fd, off_t offset, off_t length)
{
    ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);   // a hint: a file system without it just syncs later
}

namespace {
FileIo g_systemIo;
FileIo* g_io = &g_systemIo;
} // namespace

FileIo& GetFileIo() { return *g_io; }
void SetFileIo(FileIo* io) { g_io = io ? io : &g_systemIo; }

int WriteAll(int fd, const void* buf, size_t n, size_t* written)
{
    const char* p = static_cast<const char*>(buf);
    size_t done = 0;
    int err = 0;
    while (done < n) {
        errno = 0;
        const ssize_t w = GetFileIo().Write(fd, p + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            err = errno ? errno : EIO;
            break;
        }
        done += static_cast<size_t>(w);
    }
    if (written)
        *written = done;
    return err;
}

ssize_t ReadFully(int fd, void* buf, size_t n)
{
    char* p = static_cast<char*>(buf);
    size_t got = 0;
    while (got < n) {
        const ssize_t r = GetFileIo().Read(fd, p + got, n - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

bool IsDiskFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

QString FullDiskText(const QString& path, int error)
{
    if (!IsDiskFull(error))
        return QString();
    return QStringLiteral(": %1: %2").arg(QFileInfo(path).absolutePath(),
                                          QString::fromStdString(platform::OutputErrorText(error)));
}

bool FileHeldElsewhere(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool held = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 &&
                      errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace output
