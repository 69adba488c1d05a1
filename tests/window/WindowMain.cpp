// Entry point of the tests on a real X server: as the other test programs
// (own HOME and configuration, no sound), but on the display the test was
// started with (xvfb-run gives it a virtual screen).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no DISPLAY: run this under xvfb-run\n");
        return 2;
    }
    QTemporaryDir home(QDir::tempPath() + "/kalvo-test-XXXXXX");
    if (!home.isValid())
        return 2;
    const QByteArray homePath = home.path().toUtf8();
    setenv("HOME", homePath.constData(), 1);
    setenv("XDG_CONFIG_HOME", (homePath + "/.config").constData(), 1);
    setenv("XDG_MUSIC_DIR", (homePath + "/Music").constData(), 1);
    setenv("XDG_RUNTIME_DIR", (homePath + "/run").constData(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    setenv("PULSE_SERVER", ("unix:" + homePath + "/run/no-sound-server").constData(), 1);
    QDir(home.path()).mkpath(".config/BRELLWICK");
    QDir(home.path()).mkpath("run");
    QFile::setPermissions(home.path() + "/run", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(home.path()).mkpath("Music");

    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
