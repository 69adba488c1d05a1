// Writes a PNG of the main window right after start-up, for looking at the
// form's layout: kalvo_screenshot OUT.png [WIDTH HEIGHT]. Runs offscreen
// with its own empty profile; boxes are recorded, not shown.
#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

#include "app/KalvoApp.h"
#include "app/MainFrame.h"
#include "platform/MessageBox.h"

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT.png [WIDTH HEIGHT]\n", argv[0]);
        return 2;
    }
    QTemporaryDir config;
    setenv("XDG_CONFIG_HOME", config.path().toUtf8().constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication qtApp(argc, argv);
    platform::RecordingMessageBox boxes;
    platform::ScopedMessageBoxHandler scoped(boxes);

    CKalvoApp app;
    if (!app.InitInstance())
        return 1;
    if (argc >= 4)
        app.Frame()->resize(std::atoi(argv[2]), std::atoi(argv[3]));
    QApplication::processEvents();
    if (!app.Frame()->grab().save(QString::fromLocal8Bit(argv[1])))
        return 1;
    std::printf("%s: %dx%d\n", argv[1], app.Frame()->width(), app.Frame()->height());
    return 0;
}
