#include "platform/Library.h"

#include "platform/AsciiText.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <map>
#include <mutex>

namespace platform {

std::string MapLibraryName(const std::string& name)
{
    if (name.find('/') != std::string::npos)
        return name;
    std::string lower = AsciiLower(name);
    if (lower.find('.') == std::string::npos)
        lower += ".dll"; // the system adds the default extension
    if (lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".dll") == 0)
        return "lib" + lower.substr(0, lower.size() - 4) + ".so";
    return name;
}

std::string ExecutableDir()
{
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return "./";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/') + 1);
}

namespace {
// dlopen counts references itself; this map only remembers which handles we
// gave out, so that freeing an unknown or already freed handle fails cleanly.
std::mutex g_mutex;
std::map<void*, int> g_refs;
}

HMODULE DlLibraryLoader::Load(const std::string& name)
{
    const std::string mapped = MapLibraryName(name);
    void* handle = nullptr;
    if (mapped.find('/') == std::string::npos)
        handle = dlopen((ExecutableDir() + mapped).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        handle = dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* err = dlerror();
        m_lastError = err ? err : ("cannot load " + mapped);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    ++g_refs[handle];
    return handle;
}

void* DlLibraryLoader::GetProc(HMODULE module, const std::string& symbol)
{
    if (!module)
        return nullptr;
    dlerror();
    void* p = dlsym(module, symbol.c_str());
    if (!p) {
        const char* err = dlerror();
        m_lastError = err ? err : ("no entry point " + symbol);
    }
    return p;
}

bool DlLibraryLoader::Free(HMODULE module)
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        auto it = g_refs.find(module);
        if (it == g_refs.end())
            return false;
        if (--it->second == 0)
            g_refs.erase(it);
    }
    return dlclose(module) == 0;
}

namespace {
DlLibraryLoader g_dlLoader;
std::atomic<LibraryLoader*> g_loader{&g_dlLoader};
}

LibraryLoader& GetLibraryLoader() { return *g_loader.load(); }
void SetLibraryLoader(LibraryLoader* loader) { g_loader = loader ? loader : &g_dlLoader; }

} // namespace platform
