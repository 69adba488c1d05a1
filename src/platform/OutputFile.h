#pragma once
// A new output file: written under a temporary name in the folder of its
// final name and renamed into place only when complete, so a file under its
// final name is always whole. The temporary file is created exclusively
// (never through a link); the rename never replaces what stands under the
// final name unless the caller says a regular file there may go. A link, a
// FIFO or a device under the final name is never written through.
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

class COutputFile {
public:
    COutputFile() = default;
    ~COutputFile();   // a file never committed is removed
    COutputFile(const COutputFile&) = delete;
    COutputFile& operator=(const COutputFile&) = delete;

    // Creates the temporary file for finalPath. 0, or an errno: EEXIST when
    // something stands under the final name and may not be replaced, ELOOP
    // when that is a link, a FIFO, a device or a folder.
    int Create(const std::string& finalPath, bool replace = false);
    int Fd() const { return m_Fd; }
    bool IsOpen() const { return m_Fd >= 0; }
    const std::string& TempPath() const { return m_Temp; }
    const std::string& FinalPath() const { return m_Final; }

    // Syncs, closes and renames the file into place. 0, or an errno (the
    // temporary file is then removed).
    int Commit();
    // Closes and removes the temporary file.
    void Discard();

private:
    int m_Fd = -1;
    bool m_Replace = false;
    std::string m_Temp;
    std::string m_Final;
};

// ELOOP when path names a link (dangling or not), a FIFO, a device, a
// socket or a folder; EEXIST for a regular file; 0 when nothing is there.
int CheckOutputName(const std::string& path);

// Writes bytes as a new file through COutputFile. 0, or an errno.
int WriteNewFile(const std::string& path, const void* data, size_t bytes, bool replace = false);

// The words for an output error: strerror's, and for ELOOP and EEXIST what
// they mean here.
std::string OutputErrorText(int error);

// Removes the temporary files that an interrupted run left in folder (none
// that a running writer still holds). Returns the names removed.
std::vector<std::string> RemoveLeftoverTemps(const std::string& folder);

// True for a name of a temporary output file.
bool IsTempName(const std::string& name);

} // namespace platform
