#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace platform {

CFileLock::CFileLock(const QString& file)
{
    const QFileInfo info(file);
    QDir().mkpath(info.absolutePath());
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    m_Fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_Fd < 0)
        return;
    while (::flock(m_Fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(m_Fd);
            m_Fd = -1;
            return;
        }
    }
}

CFileLock::~CFileLock()
{
    if (m_Fd >= 0)
        ::close(m_Fd);
}

} // namespace platform
