#pragma once
// An advisory lock that serialises the writers of one settings file across
// processes: each takes it, reads the file, changes it and replaces it, so
// no writer's edit is lost to another's. The lock is taken on the folder
// that holds the settings file (the file itself is replaced on every write),
// so it leaves no file behind.
#include <QString>

namespace platform {

class CFileLock {
public:
    explicit CFileLock(const QString& file);   // waits for the lock
    ~CFileLock();
    CFileLock(const CFileLock&) = delete;
    CFileLock& operator=(const CFileLock&) = delete;
    bool Held() const { return m_Fd >= 0; }

private:
    int m_Fd = -1;
};

} // namespace platform
