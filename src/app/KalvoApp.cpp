#include "app/EditCDInfoCommand.h"
#include "app/KalvoApp.h"

#include <QApplication>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>

#include "app/AboutBox.h"
#include "app/KalvoDoc.h"
#include "app/MainFrame.h"
#include "discinfo/EditCDInfoDlg.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "resources/Icons.h"
#include "resources/Strings.h"
#include "resources/resource.h"
#include "view/KalvoView.h"

CKalvoApp::CKalvoApp() = default;

CKalvoApp::~CKalvoApp()
{
    delete m_pHelp.data();
    m_pFrame.reset();
    m_pDoc.reset();
}

CKalvoView* CKalvoApp::View() const { return m_pFrame ? m_pFrame->GetActiveView() : nullptr; }

QTextBrowser* CKalvoApp::HelpWindow() const { return m_pHelp.data(); }

int CKalvoApp::Run(int& argc, char** argv)
{
    m_pQtApp = std::make_unique<QApplication>(argc, argv);
    platform::UseQtMessageBoxes();
    if (!InitInstance())
        return 1;
    const int result = QApplication::exec();
    delete m_pHelp.data();
    m_pFrame.reset();
    m_pDoc.reset();
    return result;
}

bool CKalvoApp::InitInstance()
{
    // The profile lives under the company key.
    QCoreApplication::setOrganizationName(QStringLiteral("BRELLWICK"));
    QCoreApplication::setApplicationName(LoadStringResource(AFX_IDS_APP_TITLE));
    QApplication::setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    QGuiApplication::setDesktopFileName(QStringLiteral("kalvo"));

    // The document template: document, frame, view.
    m_pDoc = std::make_unique<CKalvoDoc>();
    m_pFrame = std::make_unique<CMainFrame>(*m_pDoc);
    m_pDoc->m_pFrame = m_pFrame.get();
    if (m_pFrame->OnCreate() != 0)
        return false;
    auto* view = new CKalvoView;
    view->SetEditCDInfoRunner(&RunEditCDInfo);
    m_pFrame->SetView(view);
    m_pFrame->SetAppCommandHandler([this](int id) { return OnAppCommand(id); });
    m_pDoc->SetTitle(DocString(2));
    view->OnInitialUpdate(m_pDoc.get());
    m_pFrame->ActivateFrame();
    return true;
}

bool CKalvoApp::OnAppCommand(int id)
{
    switch (id) {
    case ID_HELP_CONTENTS:
    case ID_HELP:
        OnHelpContents();
        return true;
    case ID_APP_ABOUT:
        OnAppAbout();
        return true;
    default:
        return false;
    }
}

void CKalvoApp::OnHelpContents()
{
    if (!m_pHelp) {
        m_pHelp = new QTextBrowser;
        m_pHelp->setWindowTitle(LoadStringResource(AFX_IDS_APP_TITLE) + QStringLiteral(" Help"));
        m_pHelp->setOpenExternalLinks(true);
        m_pHelp->resize(620, 520);
        // Help open does not keep the program running once the frame closed.
        m_pHelp->setAttribute(Qt::WA_QuitOnClose, false);
        // Escape closes it, as it closes the dialogs.
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), m_pHelp.data());
        QObject::connect(close, &QShortcut::activated, m_pHelp.data(), &QWidget::close);
    }
    QUrl page(QString::fromLatin1(kHelpPage));
    page.setFragment(QString::fromLatin1(kHelpContentsAnchor));
    m_pHelp->setSource(page);
    m_pHelp->show();
    m_pHelp->raise();
    m_pHelp->activateWindow();
}

void CKalvoApp::OnAppAbout()
{
    CAboutDlg dlg(m_pDoc ? m_pDoc->m_strVersion : QString(), m_pFrame.get());
    platform::RunModal(dlg);
}
