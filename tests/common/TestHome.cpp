#include "common/TestHome.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

int RunTestsInOwnHome(int argc, char** argv, const char* platform)
{
    QTemporaryDir home(QDir::tempPath() + "/kalvo-test-XXXXXX");
    if (!home.isValid())
        return 2;
    const QByteArray homePath = home.path().toUtf8();
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_MUSIC_DIR", (homePath + "/Music").constData(), 1);
    setenv("XDG_CACHE_HOME", (homePath + "/.cache").constData(), 1);
    setenv("KALVO_OFFLINE", "1", 1);
    setenv("XDG_RUNTIME_DIR", (homePath + "/run").constData(), 1);
    setenv("QT_QPA_PLATFORM", platform, 1);
    // a virtual drive that plays finds no sound server, whatever the desktop runs
    setenv("PULSE_SERVER", ("unix:" + homePath + "/run/no-sound-server").constData(), 1);
    QDir(home.path()).mkpath(".config/BRELLWICK");
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(home.path()).mkpath("Music");

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
