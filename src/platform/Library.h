#pragma once
// LoadLibraryA / GetProcAddress / FreeLibrary over dlopen. A bare Windows
// name ("wnaspi32.dll", "BLADEENC.DLL") maps to lib<name>.so, looked up in the
// executable's folder first, then by the system's search. Handles are
// reference counted the way the system loader counts them.
#include <string>

namespace platform {

using HMODULE = void*;

class LibraryLoader {
public:
    virtual ~LibraryLoader() = default;
    virtual HMODULE Load(const std::string& name) = 0;            // nullptr on failure
    virtual void* GetProc(HMODULE module, const std::string& symbol) = 0;
    virtual bool Free(HMODULE module) = 0;
    virtual std::string LastError() = 0;                          // text of the last failure
};

class DlLibraryLoader : public LibraryLoader {
public:
    HMODULE Load(const std::string& name) override;
    void* GetProc(HMODULE module, const std::string& symbol) override;
    bool Free(HMODULE module) override;
    std::string LastError() override { return m_lastError; }
private:
    std::string m_lastError;
};

// "wnaspi32.dll" or "WNASPI32" -> "libwnaspi32.so"; names with a '/' or another
// extension (".so") stay as they are.
std::string MapLibraryName(const std::string& name);
// Folder of the running executable, with a trailing '/'.
std::string ExecutableDir();

LibraryLoader& GetLibraryLoader();
void SetLibraryLoader(LibraryLoader* loader); // nullptr restores dlopen

inline HMODULE LoadLibraryA(const std::string& name) { return GetLibraryLoader().Load(name); }
inline void* GetProcAddress(HMODULE m, const std::string& s) { return GetLibraryLoader().GetProc(m, s); }
inline bool FreeLibrary(HMODULE m) { return GetLibraryLoader().Free(m); }

class ScopedLibraryLoader {
public:
    explicit ScopedLibraryLoader(LibraryLoader& l) { SetLibraryLoader(&l); }
    ~ScopedLibraryLoader() { SetLibraryLoader(nullptr); }
    ScopedLibraryLoader(const ScopedLibraryLoader&) = delete;
    ScopedLibraryLoader& operator=(const ScopedLibraryLoader&) = delete;
};

} // namespace platform
