#pragma once
// Low-level file calls of the output files (write, read, seek, truncate,
// the start of the writeback), replaceable so that a test can make a write fail midway or count reads.
#include <sys/types.h>

#include <QString>
#include <cstddef>

namespace output {

class FileIo {
public:
    virtual ~FileIo() = default;
    virtual ssize_t Write(int fd, const void* buf, size_t n);
    virtual ssize_t Read(int fd, void* buf, size_t n);
    virtual ssize_t PRead(int fd, void* buf, size_t n, off_t offset);
    virtual off_t Seek(int fd, off_t offset, int whence);
    virtual int Truncate(int fd, off_t length);
    // Starts writing a written range to the disk without waiting for it, so
    // that the sync before the file's rename finds little left to do.
    virtual void StartWriteback(int fd, off_t offset, off_t length);
};

FileIo& GetFileIo();
void SetFileIo(FileIo* io); // nullptr restores the system calls

class ScopedFileIo {
public:
    explicit ScopedFileIo(FileIo& io) { SetFileIo(&io); }
    ~ScopedFileIo() { SetFileIo(nullptr); }
    ScopedFileIo(const ScopedFileIo&) = delete;
    ScopedFileIo& operator=(const ScopedFileIo&) = delete;
};

// Writes all n bytes (retrying short writes). 0 or the errno of the failure;
// *written (when given) gets the bytes that did reach the file either way.
int WriteAll(int fd, const void* buf, size_t n, size_t* written = nullptr);
// Reads up to n bytes, retrying short reads until end of file. Bytes read, or -1.
ssize_t ReadFully(int fd, void* buf, size_t n);

// For a write that failed because the disk or the file size limit is full:
// ": <folder>: No space left on device" (the reason in words); else empty.
QString FullDiskText(const QString& path, int error);
bool IsDiskFull(int error);   // ENOSPC, EDQUOT or EFBIG

// True when a regular file at path is held under an advisory lock by
// another program: it is in use and left alone (kFileInUse).
constexpr int kFileInUse = 32; // the number the program has always shown for a sharing violation
bool FileHeldElsewhere(const QString& path);

} // namespace output
