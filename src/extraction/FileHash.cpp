#include "extraction/FileHash.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <cerrno>
#include <vector>

namespace extraction {

HashResult HashFile(const QString& path, FileHash& hash)
{
    hash = FileHash();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? HashResult::Missing : errno == ELOOP ? HashResult::NotRegular : HashResult::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return HashResult::NotRegular;
    }
    QCryptographicHash sha(QCryptographicHash::Sha256);
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return HashResult::Unreadable;
        }
        if (n == 0)
            break;
        sha.addData(QByteArrayView(buffer.data(), n));
        hash.Size += static_cast<uint64_t>(n);
    }
    ::close(fd);
    hash.Sha256 = sha.result().toHex();
    return HashResult::Ok;
}

} // namespace extraction
