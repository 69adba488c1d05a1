#include "app/KalvoApp.h"

#include <QApplication>
#include <QMainWindow>
#include <QStringList>

#include "kalvo_version.h"

CKalvoApp::CKalvoApp(int& argc, char** argv) : m_argc(argc), m_argv(argv) {}

QString CKalvoApp::VersionText()
{
    // "1, 0, 0, 0" -> "01.00.00.00"
    QStringList parts = QString(KALVO_VERSION_COMMAS).split(',');
    QStringList out;
    for (const QString& p : parts)
        out << QString::asprintf("%02d", p.trimmed().toInt());
    return out.join('.');
}

int CKalvoApp::Run()
{
    QApplication app(m_argc, m_argv);
    QApplication::setOrganizationName("BRELLWICK");
    QApplication::setApplicationName("KALVO");
    QMainWindow frame;
    frame.setWindowTitle("KALVO " + VersionText());
    frame.resize(640, 480);
    frame.show();
    return app.exec();
}
