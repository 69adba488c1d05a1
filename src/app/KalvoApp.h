#pragma once
#include <QString>

// The application object: owns the Qt application and the main window.
class CKalvoApp {
public:
    CKalvoApp(int& argc, char** argv);
    int Run();
    static QString VersionText();
private:
    int& m_argc;
    char** m_argv;
};
