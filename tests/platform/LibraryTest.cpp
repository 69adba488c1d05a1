#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/Library.h"

namespace {

using namespace platform;
using WhichFn = const char* (*)();

TEST(Library, MapsWindowsNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"wnaspi32.dll", "libwnaspi32.so"}, {"BLADEENC.DLL", "libbladeenc.so"},
        {"WNASPI32", "libwnaspi32.so"},     {"libfoo.so", "libfoo.so"},
        {"/opt/x/Y.DLL", "/opt/x/Y.DLL"},
    };
    for (auto [from, to] : cases)
        EXPECT_EQ(MapLibraryName(from), to) << from;
}

bool IsLoaded(const std::string& path)
{
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h)
        dlclose(h);
    return h != nullptr;
}

TEST(Library, ExecutableFolderFirstAndReferenceCounted)
{
    const std::string beside = ExecutableDir() + "libkalvotestlib.so";
    const std::string decoy = ExecutableDir() + "decoy/libkalvotestlib.so";
    ASSERT_FALSE(IsLoaded(beside));

    // A library of the same soname already in the process would satisfy a
    // plain system lookup; the executable's folder must still come first.
    HMODULE other = LoadLibraryA(decoy);
    ASSERT_NE(other, nullptr);
    HMODULE first = LoadLibraryA("KalvoTestLib.dll");
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, other);
    auto which = reinterpret_cast<WhichFn>(GetProcAddress(first, "KalvoTestLibWhich"));
    ASSERT_NE(which, nullptr);
    EXPECT_STREQ(which(), "beside");

    HMODULE second = LoadLibraryA("KALVOTESTLIB.DLL");
    EXPECT_EQ(second, first);
    EXPECT_TRUE(FreeLibrary(first));
    EXPECT_TRUE(IsLoaded(beside)) << "unloaded while a reference is left";
    EXPECT_STREQ(which(), "beside");
    EXPECT_TRUE(FreeLibrary(second));
    EXPECT_FALSE(IsLoaded(beside));
    EXPECT_FALSE(FreeLibrary(second)) << "a freed handle must not be freed again";
    EXPECT_TRUE(FreeLibrary(other));
}

TEST(Library, MissingLibraryAndEntryPoint)
{
    EXPECT_EQ(LoadLibraryA("nosuchlayer.dll"), nullptr);
    EXPECT_FALSE(GetLibraryLoader().LastError().empty());

    HMODULE h = LoadLibraryA("kalvotestlib.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(GetProcAddress(h, "beInitStream"), nullptr);
    EXPECT_NE(GetLibraryLoader().LastError().find("beInitStream"), std::string::npos);
    EXPECT_TRUE(FreeLibrary(h));
    EXPECT_EQ(GetProcAddress(nullptr, "KalvoTestLibWhich"), nullptr);
    EXPECT_FALSE(FreeLibrary(nullptr));
}

TEST(Library, ReplaceableLoader)
{
    struct FakeLoader : LibraryLoader {
        std::string loaded;
        HMODULE Load(const std::string& name) override { loaded = name; return nullptr; }
        void* GetProc(HMODULE, const std::string&) override { return nullptr; }
        bool Free(HMODULE) override { return false; }
        std::string LastError() override { return "fake"; }
    } fake;
    {
        ScopedLibraryLoader use(fake);
        EXPECT_EQ(LoadLibraryA("BLADEENC.DLL"), nullptr);
        EXPECT_EQ(fake.loaded, "BLADEENC.DLL");
    }
    EXPECT_EQ(&GetLibraryLoader() == &fake, false);
}

} // namespace
