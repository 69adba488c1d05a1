#include "platform/OutputFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

const char kMarker[] = ".kalvo-";
constexpr size_t kMarkerLength = sizeof kMarker - 1;
constexpr size_t kRandomLength = 6;
constexpr size_t kMaxNamePart = 120;   // bytes of the final name kept in the temporary one
const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name cut to at most max bytes, never inside a UTF-8 sequence.
std::string CutName(const std::string& name, size_t max)
{
    if (name.size() <= max)
        return name;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80)
        --n;
    return name.substr(0, n);
}

std::string RandomPart()
{
    unsigned char bytes[kRandomLength] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(::getpid()) * 2654435761u + ++counter;
        for (size_t i = 0; i < kRandomLength; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
    }
    std::string text;
    for (unsigned char b : bytes)
        text += kLetters[b % (sizeof kLetters - 1)];
    return text;
}

void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Renames from to to when nothing stands at to: the no-replace rename, or
// where the file system lacks it a link and an unlink.
int RenameNoReplace(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
        return errno;
    // Neither: a file system without links (FAT). Checked, then renamed.
    if (const int there = CheckOutputName(to))
        return there;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

int CheckOutputName(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    return S_ISREG(st.st_mode) ? EEXIST : ELOOP;
}

bool IsTempName(const std::string& name)
{
    const size_t tail = kMarkerLength + kRandomLength;
    if (name.size() < tail + 2 || name[0] != '.')
        return false;
    const size_t at = name.size() - tail;
    if (name.compare(at, kMarkerLength, kMarker) != 0)
        return false;
    for (size_t i = at + kMarkerLength; i < name.size(); ++i)
        if (!std::strchr(kLetters, name[i]))
            return false;
    return true;
}

COutputFile::~COutputFile() { Discard(); }

int COutputFile::Create(const std::string& finalPath, bool replace)
{
    Discard();
    const int there = CheckOutputName(finalPath);
    if (there == ELOOP || (there == EEXIST && !replace))
        return there;
    if (there != 0 && there != EEXIST)
        return there;
    const std::string folder = FolderOf(finalPath);
    const std::string stem = folder + "/." + CutName(NameOf(finalPath), kMaxNamePart) + kMarker;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const std::string temp = stem + RandomPart();
        const int fd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return errno;
        }
        ::flock(fd, LOCK_EX);   // tells RemoveLeftoverTemps that a writer still holds it
        m_Fd = fd;
        m_Temp = temp;
        m_Final = finalPath;
        m_Replace = replace;
        return 0;
    }
    return EEXIST;
}

int COutputFile::Commit()
{
    if (m_Fd < 0)
        return EBADF;
    int error = ::fsync(m_Fd) == 0 ? 0 : errno;
    if (error == 0) {
        const int there = CheckOutputName(m_Final);
        if (m_Replace && there == EEXIST)
            error = ::rename(m_Temp.c_str(), m_Final.c_str()) == 0 ? 0 : errno;
        else if (there == ELOOP)
            error = ELOOP;
        else
            error = RenameNoReplace(m_Temp, m_Final);
    }
    if (error != 0) {
        Discard();
        return error;
    }
    SyncFolder(FolderOf(m_Final));
    const int closed = ::close(m_Fd) == 0 ? 0 : errno;
    m_Fd = -1;
    m_Temp.clear();
    return closed == EINTR ? 0 : closed;
}

void COutputFile::Discard()
{
    if (m_Fd < 0)
        return;
    ::unlink(m_Temp.c_str());
    ::close(m_Fd);
    m_Fd = -1;
    m_Temp.clear();
}

int WriteNewFile(const std::string& path, const void* data, size_t bytes, bool replace)
{
    COutputFile file;
    if (const int error = file.Create(path, replace))
        return error;
    const char* p = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t n = ::write(file.Fd(), p, bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        p += n;
        bytes -= static_cast<size_t>(n);
    }
    return file.Commit();
}

std::string OutputErrorText(int error)
{
    switch (error) {
    case EEXIST:
        return "a file of that name exists and is kept";
    case ELOOP:
        return "a link or a special file stands under that name; it is never written through";
    default: {
        const char* text = ::strerrordesc_np(error);   // in English, whatever the locale
        return text ? text : "error " + std::to_string(error);
    }
    }
}

std::vector<std::string> RemoveLeftoverTemps(const std::string& folder)
{
    std::vector<std::string> removed;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return removed;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!IsTempName(name))
            continue;
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // A writer that still runs holds its lock; a killed one's is gone.
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlinkat(dirFd, name.c_str(), 0) == 0)
            removed.push_back(name);
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace platform
