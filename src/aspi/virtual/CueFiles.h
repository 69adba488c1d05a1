#pragma once
// What cue sheets of other rippers need: the file a FILE line names, found
// the way those sheets mean it, and the sources of data tracks stored with
// fewer bytes a block or not stored at all.
#include <string>

#include "aspi/virtual/DiscImage.h"

namespace aspi {

// The path of the file a FILE line names, beside the sheet (sheetFolder is
// empty or ends with "/"): a backslash separates folders as on Windows, a
// name that matches only without regard to case is taken, and a path that
// is not there (another machine's folder or drive) falls back to the file
// of its name beside the sheet. Without any match, the path as written.
std::string FindSheetFile(const std::string& sheetFolder, const std::string& name);

// The raw 2352-byte blocks of a data track stored with `stored` bytes a
// block (2336 for MODE2/2336, 2048 for MODE1/2048): the sync pattern and
// the header go in front of the stored bytes.
class CCookedSource : public CSectorSource {
public:
    CCookedSource(std::shared_ptr<const CSectorSource> file, uint64_t base, uint32_t stored, uint8_t mode,
                  uint32_t firstLba)
        : m_file(std::move(file)), m_base(base), m_stored(stored), m_mode(mode), m_firstLba(firstLba) {}
    // offset counts 2352-byte blocks from the file's block 0.
    bool Read(uint64_t offset, size_t bytes, uint8_t* out) const override;

private:
    std::shared_ptr<const CSectorSource> m_file;
    uint64_t m_base;
    uint32_t m_stored;
    uint8_t m_mode;
    uint32_t m_firstLba;
};

// A data track that no file holds: it is listed, and every read fails.
class CUnreadableSource : public CSectorSource {
public:
    bool Read(uint64_t, size_t, uint8_t*) const override { return false; }
};

} // namespace aspi
