#include "platform/Registry.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace platform {

namespace {
bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

std::vector<std::string> SplitPath(const std::string& path) { return SplitFields(path, "\\"); }

RegValue& ValueSlot(RegKey& key, const std::string& name)
{
    for (auto& v : key.values)
        if (SameName(v.name, name))
            return v;
    key.values.push_back({name, REG_BINARY, {}});
    return key.values.back();
}
} // namespace

RegKey& RegKey::Sub(const std::string& name)
{
    for (auto& [n, k] : subKeys)
        if (SameName(n, name))
            return *k;
    subKeys.emplace_back(name, std::make_unique<RegKey>());
    return *subKeys.back().second;
}

const RegKey* RegKey::Find(const std::string& name) const
{
    for (const auto& [n, k] : subKeys)
        if (SameName(n, name))
            return k.get();
    return nullptr;
}

RegKey& RegKey::SetString(const std::string& name, const std::string& text)
{
    RegValue& v = ValueSlot(*this, name);
    v.type = REG_SZ;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    return *this;
}

RegKey& RegKey::SetBinary(const std::string& name, std::vector<uint8_t> data)
{
    RegValue& v = ValueSlot(*this, name);
    v.type = REG_BINARY;
    v.data = std::move(data);
    return *this;
}

RegKey& RegKey::SetDword(const std::string& name, uint32_t value)
{
    RegValue& v = ValueSlot(*this, name);
    v.type = REG_DWORD;
    v.data = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    return *this;
}

RegKey& MemoryRegistry::Key(const std::string& path)
{
    RegKey* key = &m_root;
    for (const auto& part : SplitPath(path))
        key = &key->Sub(part);
    return *key;
}

const RegKey* MemoryRegistry::Open(const std::string& path)
{
    const RegKey* key = &m_root;
    for (const auto& part : SplitPath(path)) {
        key = key->Find(part);
        if (!key)
            return nullptr;
    }
    return key;
}

namespace {
MemoryRegistry g_empty;
Registry* g_registry = &g_empty;
}

Registry& GetRegistry() { return *g_registry; }
void SetRegistry(Registry* registry) { g_registry = registry ? registry : &g_empty; }

long RegOpenKeyEx(const std::string& path, HKEY* key)
{
    if (!key)
        return ERROR_INVALID_PARAMETER;
    *key = GetRegistry().Open(path);
    return *key ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
}

long RegCloseKey(HKEY key) { return key ? ERROR_SUCCESS : ERROR_INVALID_HANDLE; }

long RegEnumValue(HKEY key, uint32_t index, char* name, uint32_t* nameSize, uint32_t* type,
                  uint8_t* data, uint32_t* dataSize)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!name || !nameSize || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    if (index >= key->values.size())
        return ERROR_NO_MORE_ITEMS;
    const RegValue& v = key->values[index];
    if (v.name.size() + 1 > *nameSize)
        return ERROR_MORE_DATA;
    if (data && v.data.size() > *dataSize) {
        *dataSize = static_cast<uint32_t>(v.data.size()); // the size it would need
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, v.name.c_str(), v.name.size() + 1);
    *nameSize = static_cast<uint32_t>(v.name.size());
    if (type)
        *type = v.type;
    if (data)
        std::memcpy(data, v.data.data(), v.data.size());
    if (dataSize)
        *dataSize = static_cast<uint32_t>(v.data.size());
    return ERROR_SUCCESS;
}

long RegEnumKey(HKEY key, uint32_t index, char* name, uint32_t nameSize)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (!name)
        return ERROR_INVALID_PARAMETER;
    if (index >= key->subKeys.size())
        return ERROR_NO_MORE_ITEMS;
    const std::string& n = key->subKeys[index].first;
    if (n.size() + 1 > nameSize)
        return ERROR_MORE_DATA;
    std::memcpy(name, n.c_str(), n.size() + 1);
    return ERROR_SUCCESS;
}

long RegQueryValueEx(HKEY key, const std::string& name, uint32_t* type, uint8_t* data, uint32_t* dataSize)
{
    if (!key)
        return ERROR_INVALID_HANDLE;
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    for (const auto& v : key->values) {
        if (!SameName(v.name, name))
            continue;
        if (type)
            *type = v.type;
        if (data && v.data.size() > *dataSize) {
            *dataSize = static_cast<uint32_t>(v.data.size());
            return ERROR_MORE_DATA;
        }
        if (data)
            std::memcpy(data, v.data.data(), v.data.size());
        if (dataSize)
            *dataSize = static_cast<uint32_t>(v.data.size());
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

} // namespace platform
