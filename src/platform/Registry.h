#pragma once
// A read-only view of HKEY_LOCAL_MACHINE: keys with ordered sub-keys and typed
// values, read through Win32-style calls (open, enumerate, query, close).
// The in-memory tree serves fixtures and the view synthesized on Linux.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace platform {

constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_INVALID_PARAMETER = 87;
constexpr long ERROR_MORE_DATA = 234;
constexpr long ERROR_NO_MORE_ITEMS = 259;

constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

struct RegValue {
    std::string name;
    uint32_t type = REG_BINARY;
    std::vector<uint8_t> data;
};

// One key of the tree. Sub-keys keep their insertion order (enumeration order).
struct RegKey {
    std::vector<std::pair<std::string, std::unique_ptr<RegKey>>> subKeys;
    std::vector<RegValue> values;

    RegKey& Sub(const std::string& name);              // finds or adds (case-insensitive)
    const RegKey* Find(const std::string& name) const;  // case-insensitive
    RegKey& SetString(const std::string& name, const std::string& text);  // REG_SZ with NUL
    RegKey& SetBinary(const std::string& name, std::vector<uint8_t> data);
    RegKey& SetDword(const std::string& name, uint32_t value);
};

class Registry {
public:
    virtual ~Registry() = default;
    // Path below HKEY_LOCAL_MACHINE with '\\' separators; nullptr when absent.
    virtual const RegKey* Open(const std::string& path) = 0;
};

class MemoryRegistry : public Registry {
public:
    RegKey& Root() { return m_root; }
    RegKey& Key(const std::string& path);   // creates the path
    const RegKey* Open(const std::string& path) override;
private:
    RegKey m_root;
};

Registry& GetRegistry();
void SetRegistry(Registry* registry); // nullptr restores the default (an empty tree until the drive map installs its view)

// Win32-style access, so callers read like the system calls they stand for.
using HKEY = const RegKey*;
long RegOpenKeyEx(const std::string& path, HKEY* key);
long RegCloseKey(HKEY key);
// name/data buffers: sizes in, lengths out, as RegEnumValueA (name NUL-terminated).
// A data buffer too small gives ERROR_MORE_DATA with the needed size in *dataSize.
long RegEnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type,
                  uint8_t* data, uint32_t* dataSize);
long RegEnumKey(HKEY key, uint32_t index, char* name, uint32_t nameSize);
long RegQueryValueEx(HKEY key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* dataSize);

} // namespace platform
