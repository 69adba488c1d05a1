// Test entry point: Qt on the offscreen platform, and every test program runs
// with its own temporary HOME and XDG_CONFIG_HOME, so no test can touch the
// user's settings profile, CD player database or virtual drive configuration,
// nor play through the desktop's speakers. Lookups stay off the network
// (KALVO_OFFLINE) unless a test turns them on against its own loopback
// server, and their cache lies in the temporary home.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

int main(int argc, char** argv)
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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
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
