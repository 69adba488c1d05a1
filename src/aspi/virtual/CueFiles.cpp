#include "aspi/virtual/CueFiles.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "aspi/virtual/Frames.h"

namespace aspi {

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool SameWithoutCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The entry of folder named `name`, exactly or else without regard to case; empty when none.
std::string EntryOf(const std::string& folder, const std::string& name)
{
    if (name == "." || name == "..")
        return name;
    if (Exists(folder + name))
        return name;
    std::string found;
    if (DIR* d = ::opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (SameWithoutCase(e->d_name, name)) {
                found = e->d_name;
                break;
            }
        ::closedir(d);
    }
    return found;
}

// folder + the parts of relative, each matched without regard to case; empty when one is not there.
std::string Walk(std::string folder, const std::string& relative)
{
    size_t at = 0;
    while (at <= relative.size()) {
        const size_t slash = std::min(relative.find('/', at), relative.size());
        const std::string part = relative.substr(at, slash - at);
        at = slash + 1;
        if (part.empty())
            continue;
        const std::string entry = EntryOf(folder, part);
        if (entry.empty())
            return std::string();
        folder += entry + (slash < relative.size() ? "/" : "");
    }
    return folder;
}

void PutBcdMsf(uint8_t* p, uint32_t frames)
{
    const CMsfTime t = SplitFrames(frames);
    auto bcd = [](uint32_t v) { return static_cast<uint8_t>(((v / 10) % 10) << 4 | (v % 10)); };
    p[0] = bcd(t.m_Min);
    p[1] = bcd(t.m_Sec);
    p[2] = bcd(t.m_Frame);
}

} // namespace

std::string FindSheetFile(const std::string& sheetFolder, const std::string& name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    const bool absolute = !path.empty() && path[0] == '/';
    const std::string written = absolute ? path : sheetFolder + path;
    if (!drive) {
        if (Exists(written))
            return written;
        const std::string walked = absolute ? Walk("/", path.substr(1)) : Walk(sheetFolder, path);
        if (!walked.empty())
            return walked;
    }
    // the file of that name beside the sheet
    const size_t slash = path.rfind('/');
    const std::string base = slash == std::string::npos ? (drive ? path.substr(2) : path) : path.substr(slash + 1);
    if (!base.empty() && base != "." && base != "..") {
        const std::string entry = EntryOf(sheetFolder, base);
        if (!entry.empty())
            return sheetFolder + entry;
    }
    return drive ? sheetFolder + base : written;
}

bool CCookedSource::Read(uint64_t offset, size_t bytes, uint8_t* out) const
{
    uint8_t block[kBlockBytes];
    for (size_t done = 0; done < bytes;) {
        const uint64_t b = (offset + done) / kBlockBytes;
        const size_t within = static_cast<size_t>((offset + done) % kBlockBytes);
        std::memset(block, 0, sizeof block);
        std::memset(block + 1, 0xFF, 10);   // sync: 00, ten FF, 00
        PutBcdMsf(block + 12, static_cast<uint32_t>(m_firstLba + b + kLbaOffset));
        block[15] = m_mode;
        if (!m_file->Read(m_base + b * m_stored, m_stored, block + 16))
            return false;
        const size_t n = std::min(bytes - done, kBlockBytes - within);
        std::memcpy(out + done, block + within, n);
        done += n;
    }
    return true;
}

} // namespace aspi
