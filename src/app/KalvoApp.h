#pragma once
// The application object: creates the document, the frame and the view
// once, runs the start-up, and handles Help and About.
#include <QPointer>
#include <QString>
#include <memory>

class CKalvoDoc;
class CKalvoView;
class CMainFrame;
class QApplication;
class QTextBrowser;

class CKalvoApp {
public:
    CKalvoApp();
    ~CKalvoApp();
    CKalvoApp(const CKalvoApp&) = delete;
    CKalvoApp& operator=(const CKalvoApp&) = delete;

    // Makes the Qt application, runs InitInstance and the event loop.
    int Run(int& argc, char** argv);
    // The start-up (needs a Qt application): document, frame, view, the
    // view's initial update and ActivateFrame. False when it failed.
    bool InitInstance();

    CKalvoDoc* Doc() const { return m_pDoc.get(); }
    CMainFrame* Frame() const { return m_pFrame.get(); }
    CKalvoView* View() const;

    // Help > Contents and F1: the help page at its contents.
    void OnHelpContents();
    // Help > About KALVO...: the About box, modal.
    void OnAppAbout();
    QTextBrowser* HelpWindow() const;

    // The application's own commands; false for any other id.
    bool OnAppCommand(int id);

private:
    std::unique_ptr<QApplication> m_pQtApp;
    std::unique_ptr<CKalvoDoc> m_pDoc;
    std::unique_ptr<CMainFrame> m_pFrame;
    QPointer<QTextBrowser> m_pHelp;
};
