#include <gtest/gtest.h>

#include <cstring>

#include "platform/Registry.h"
#include "platform/Version.h"

namespace {

using namespace platform;

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_tree.Key("SYSTEM\\MountedDevices")
            .SetBinary("\\DosDevices\\C:", {1, 2, 3, 4})
            .SetBinary("\\DosDevices\\E:", std::vector<uint8_t>(600, 'x'))
            .SetString("\\DosDevices\\F:", "cd");
        m_tree.Key("ENUM\\SCSI\\second");
        m_tree.Key("ENUM\\SCSI\\first");
        SetRegistry(&m_tree);
    }
    void TearDown() override { SetRegistry(nullptr); }
    MemoryRegistry m_tree;
};

TEST_F(Registry, EnumeratesValuesLikeTheSystem)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx("system\\mounteddevices", &key), ERROR_SUCCESS); // case-insensitive
    struct Seen {
        long result;
        std::string name;
        uint32_t type, size;
    };
    std::vector<Seen> seen;
    for (uint32_t i = 0;; ++i) {
        char name[512] = "";
        uint8_t data[512] = {};
        uint32_t nameSize = sizeof name, dataSize = sizeof data, type = 0;
        const long r = RegEnumValue(key, i, name, &nameSize, &type, data, &dataSize);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        seen.push_back({r, r == ERROR_SUCCESS ? name : "", type, dataSize});
        ASSERT_LT(i, 10u);
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].result, ERROR_SUCCESS);
    EXPECT_EQ(seen[0].name, "\\DosDevices\\C:");
    EXPECT_EQ(seen[0].type, REG_BINARY);
    EXPECT_EQ(seen[0].size, 4u);
    EXPECT_EQ(seen[1].result, ERROR_MORE_DATA); // 600 bytes do not fit into 512
    EXPECT_EQ(seen[1].size, 600u);
    EXPECT_EQ(seen[2].name, "\\DosDevices\\F:");
    EXPECT_EQ(seen[2].type, REG_SZ);
    EXPECT_EQ(seen[2].size, 3u); // with its NUL

    char small[8];
    uint32_t smallSize = sizeof small;
    EXPECT_EQ(RegEnumValue(key, 0, small, &smallSize, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    EXPECT_EQ(RegEnumValue(key, 0, nullptr, &smallSize, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);

    uint8_t data[8];
    uint32_t size = sizeof data, type = 0;
    EXPECT_EQ(RegQueryValueEx(key, "\\DOSDEVICES\\C:", &type, data, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(RegQueryValueEx(key, "\\DosDevices\\Z:", &type, data, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(Registry, SubKeysInInsertionOrderAndMissingKeys)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx("ENUM\\SCSI", &key), ERROR_SUCCESS);
    char name[261];
    ASSERT_EQ(RegEnumKey(key, 0, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "second");
    ASSERT_EQ(RegEnumKey(key, 1, name, sizeof name), ERROR_SUCCESS);
    EXPECT_STREQ(name, "first");
    EXPECT_EQ(RegEnumKey(key, 2, name, sizeof name), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegEnumKey(key, 0, name, 6), ERROR_MORE_DATA); // "second" needs 7 with its NUL

    EXPECT_EQ(RegOpenKeyEx("SYSTEM\\DISK", &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegEnumKey(nullptr, 0, name, sizeof name), ERROR_INVALID_HANDLE);
}

TEST(Version, NtFiveUnlessOverridden)
{
    EXPECT_EQ(GetVersion().platformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(GetVersion().majorVersion, 5u);
    OsVersionInfo win98;
    win98.platformId = VER_PLATFORM_WIN32_WINDOWS;
    win98.majorVersion = 4;
    win98.minorVersion = 10;
    SetVersion(&win98);
    EXPECT_EQ(GetVersion().platformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(GetVersion().minorVersion, 10u);
    SetVersion(nullptr);
    EXPECT_EQ(GetVersion().majorVersion, 5u);
}

} // namespace
