#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/Paths.h"

namespace {

// Points HOME at a folder of its own for one test.
class ScopedHome {
public:
    ScopedHome() : m_old(qgetenv("HOME")) { qputenv("HOME", m_dir.path().toUtf8()); }
    ~ScopedHome() { qputenv("HOME", m_old); }
    QString Path() const { return m_dir.path(); }
private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

TEST(Paths, MusicFolderElseHome)
{
    ScopedHome home;
    EXPECT_EQ(platform::MusicDir(), home.Path() + "/") << "no Music folder yet";
    ASSERT_TRUE(QDir(home.Path()).mkdir("Music"));
    EXPECT_EQ(platform::MusicDir(), home.Path() + "/Music/");
}

TEST(Paths, ConfigurationFilesShareOneFolder)
{
    const QString dir = platform::ConfigDir();
    EXPECT_TRUE(dir.endsWith("/BRELLWICK/"));
    EXPECT_EQ(platform::CdPlayerIniPath(), dir + "cdplayer.ini");
    EXPECT_EQ(platform::VirtualDrivesIniPath(), dir + "virtual-drives.ini");
}

} // namespace
