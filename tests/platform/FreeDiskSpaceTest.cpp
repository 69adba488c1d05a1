#include <gtest/gtest.h>

#include <QStorageInfo>
#include <cerrno>
#include <QTemporaryDir>

#include "platform/FreeDiskSpace.h"

namespace {

using namespace platform;

TEST(FreeDiskSpace, ReportsTheFolderVolume)
{
    QTemporaryDir dir;
    const auto space = GetDiskFreeSpace(dir.path());
    ASSERT_TRUE(space.has_value());
    const QStorageInfo info(dir.path());
    // Same volume, same figure give or take what others write meanwhile.
    const double expected = static_cast<double>(info.bytesAvailable());
    EXPECT_GT(space->freeBytes, 0u);
    EXPECT_NEAR(static_cast<double>(space->freeBytes), expected, 64.0 * 1024 * 1024);
    EXPECT_TRUE(space->volumeRoot.endsWith('/'));
    EXPECT_TRUE((dir.path() + '/').startsWith(space->volumeRoot)) << space->volumeRoot.toStdString();

    int error = 0;
    EXPECT_FALSE(GetDiskFreeSpace(dir.path() + "/no/such/folder", &error).has_value());
    EXPECT_EQ(error, ENOENT);
}

TEST(FreeDiskSpace, EachFolderGetsItsOwnVolumeRootInTurn)
{
    // the root of the last folder is kept: asking in turn must not mix them up
    QTemporaryDir dir;
    const QString tempRoot = QStorageInfo(dir.path()).rootPath();
    for (int round = 0; round < 2; ++round) {
        for (const QString& folder : {QStringLiteral("/proc"), QStringLiteral("/proc/self"), dir.path()}) {
            SCOPED_TRACE(folder.toStdString());
            const auto space = GetDiskFreeSpace(folder);
            ASSERT_TRUE(space.has_value());
            EXPECT_EQ(space->volumeRoot, folder == dir.path() ? tempRoot + (tempRoot.endsWith('/') ? "" : "/")
                                                               : QStringLiteral("/proc/"));
        }
    }
}

TEST(FreeDiskSpace, QueryIsReplaceable)
{
    QString asked;
    SetFreeSpaceQuery([&](const QString& folder) {
        asked = folder;
        return std::optional<DiskSpace>(DiskSpace{1234, "/media/usb/"});
    });
    const auto space = GetDiskFreeSpace("/media/usb/music");
    SetFreeSpaceQuery({});
    ASSERT_TRUE(space.has_value());
    EXPECT_EQ(space->freeBytes, 1234u);
    EXPECT_EQ(space->volumeRoot, "/media/usb/");
    EXPECT_EQ(asked, "/media/usb/music");

    SetFreeSpaceQuery([](const QString&) {
        errno = EACCES;
        return std::optional<DiskSpace>();
    });
    int error = 0;
    EXPECT_FALSE(GetDiskFreeSpace("/media/usb/music", &error).has_value());
    SetFreeSpaceQuery({});
    EXPECT_EQ(error, EACCES);
    EXPECT_FALSE(GetDiskFreeSpace("/media/usb/music/none").has_value()) << "statvfs again after reset";
}

} // namespace
