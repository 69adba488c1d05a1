#include "app/MainFrame.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <iterator>

#include "app/KalvoDoc.h"
#include "app/WindowPlacement.h"
#include "output/ConvertCommand.h"
#include "output/Mp3Progress.h"
#include "platform/KeyboardLocks.h"
#include "platform/MessageBox.h"
#include "resources/DlgItem.h"
#include "resources/Icons.h"
#include "resources/Strings.h"
#include "resources/resource.h"
#include "settings/Profile.h"
#include "app/OptionsCommand.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"

namespace {

CMainFrame::SelectCDROMRunner& Runner()
{
    static CMainFrame::SelectCDROMRunner runner;
    return runner;
}

// Menu 120. id 0: separator; a title starts a new menu; a top-level
// command has an empty menu.
struct MenuEntry {
    const char* menu;
    int id;
    const char* text;
    bool checkable;
};

constexpr MenuEntry kMenu[] = {
    {"&File", ID_FILE_CONVERT_WAV_MP3, "Convert wav -> &mp3", false},
    {"&File", ID_FILE_VERIFY_RIP, "&Verify rip...", false},
    {"&File", ID_FILE_OPEN_DISC_IMAGE, "&Open disc image...", false},
    {"&File", 0, nullptr, false},
    {"&File", ID_FILE_LOAD_MEDIUM, "&Load CD-ROM medium", false},
    {"&File", ID_FILE_EJECT_MEDIUM, "&Eject CD-ROM medium", false},
    {"&File", 0, nullptr, false},
    {"&File", ID_APP_EXIT, "E&xit", false},
    {"&View", ID_VIEW_SELECT_CDROM_ON_STARTUP, "&View Select CD-ROM Dialog on startup", true},
    {"&View", ID_VIEW_TOOLTIPS, "&Enable ToolTips", true},
    {"&View", ID_VIEW_STATUS_BAR, "&Status Bar", true},
    {"&View", ID_VIEW_TRACE_WINDOW, "&Trace Window", true},
    {"&View", ID_VIEW_CLEAN_TRACE, "&Clean Trace Window", false},
    {"&Device", ID_DEVICE_RESET, "&Reset CD-ROM", false},
    {"&Device", 0, nullptr, false},
    {"&Device", ID_DEVICE_SELECT_CDROM, "&Select CD-ROM", false},
    {"&Device", 0, nullptr, false},
    {"", ID_OPTIONS, "&Options", false},
    {"&Help", ID_HELP_CONTENTS, "&Contents", false},
    {"&Help", ID_APP_ABOUT, "&About KALVO...", false},
};

// Accelerators 120.
struct Accelerator {
    Qt::Key key;
    int id;
};

constexpr Accelerator kAccelerators[] = {
    {Qt::Key_F1, ID_HELP},
    {Qt::Key_F2, IDC_BUTTON_READ_TOC},
    {Qt::Key_F3, IDC_BUTTON_PREV},
    {Qt::Key_F4, IDC_BUTTON_PLAY},
    {Qt::Key_F5, IDC_BUTTON_NEXT},
    {Qt::Key_F6, IDC_BUTTON_STOP_PAUSE},
    {Qt::Key_F7, IDC_BUTTON_PLAY_START},
    {Qt::Key_F8, IDC_BUTTON_PLAY_END},
    {Qt::Key_F9, IDC_BUTTON_SET_START},
    {Qt::Key_F10, IDC_BUTTON_SET_END},
    {Qt::Key_F12, IDC_BUTTON_RECORD},
};

constexpr const char* kBarSection = "KALVO-Bar0";
constexpr int kPaneCount = 4;

} // namespace

void CMainFrame::SetSelectCDROMRunner(SelectCDROMRunner runner) { Runner() = std::move(runner); }

CMainFrame::CMainFrame(CKalvoDoc& doc, QWidget* parent) : QMainWindow(parent), m_Doc(doc)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(LoadIconResource(IDR_MAINFRAME));
    BuildMenu();
    BuildAccelerators();
}

CMainFrame::~CMainFrame()
{
    if (qApp)
        qApp->removeEventFilter(this);
    if (m_Doc.m_pFrame == this)
        m_Doc.m_pFrame = nullptr;
}

QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, bool checkable)
{
    auto* a = new QAction(text, this);
    a->setData(id);
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [this, id] { OnCommand(id); });
    if (menu)
        menu->addAction(a);
    m_Actions[id] = a;
    return a;
}

void CMainFrame::BuildMenu()
{
    QMenu* current = nullptr;
    QString currentTitle;
    for (const MenuEntry& e : kMenu) {
        const QString title = QString::fromUtf8(e.menu);
        if (title.isEmpty()) {
            QAction* a = AddCommand(nullptr, e.id, QString::fromUtf8(e.text), e.checkable);
            menuBar()->addAction(a);
            current = nullptr;
            currentTitle.clear();
            continue;
        }
        if (!current || title != currentTitle) {
            current = menuBar()->addMenu(title);
            currentTitle = title;
            connect(current, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandUI);
            connect(current, &QMenu::hovered, this, &CMainFrame::ShowPrompt);
            connect(current, &QMenu::aboutToHide, this,
                    [this] { SetPaneText(0, LoadStringResource(AFX_IDS_IDLEMESSAGE)); });
        }
        if (e.id == 0)
            current->addSeparator();
        else
            AddCommand(current, e.id, QString::fromUtf8(e.text), e.checkable);
        if (title == "&Device")
            m_DeviceMenu = current;
    }
    connect(menuBar(), &QMenuBar::hovered, this, &CMainFrame::ShowPrompt);
    menuBar()->installEventFilter(this);
}

void CMainFrame::BuildAccelerators()
{
    for (const Accelerator& a : kAccelerators) {
        auto* action = new QAction(this);
        action->setData(a.id);
        action->setShortcut(QKeySequence(a.key));
        action->setShortcutContext(Qt::WindowShortcut);
        const int id = a.id;
        connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
        addAction(action);
        if (!m_Actions.count(id))
            m_Actions[id] = action;
    }
}

void CMainFrame::ShowPrompt(QAction* action)
{
    // An item without a prompt (a menu title) shows the idle text.
    const int id = action ? action->data().toInt() : 0;
    SetPaneText(0, id > 0 && HasStringResource(id) ? StringPrompt(id) : LoadStringResource(AFX_IDS_IDLEMESSAGE));
}

void CMainFrame::UpdateLockPanes()
{
    // Lit while the lock is on; unlit where the states cannot be read.
    platform::KeyboardLocks locks;
    const bool known = platform::ReadKeyboardLocks(&locks);
    const bool lit[2] = {known && locks.caps, known && locks.num};
    for (int i = 0; i < 2; ++i)
        if (m_Panes[2 + i] && m_Panes[2 + i]->isEnabled() != lit[i])
            m_Panes[2 + i]->setEnabled(lit[i]);
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ApplicationStateChange:
    case QEvent::WindowActivate:
        UpdateLockPanes();
        break;
    default:
        break;
    }
    // The pointer left the menu bar with no menu open: nothing is
    // highlighted any more.
    if (watched == menuBar() && event->type() == QEvent::Leave && !QApplication::activePopupWidget())
        SetPaneText(0, LoadStringResource(AFX_IDS_IDLEMESSAGE));
    return QMainWindow::eventFilter(watched, event);
}

int CMainFrame::OnCreate()
{
    // Status bar: prompts, the selected drive, caps lock, num lock.
    QStatusBar* bar = statusBar();
    if (!bar)
        return -1;
    SetCtrlId(bar, AFX_IDW_STATUS_BAR);
    for (int i = 0; i < kPaneCount; ++i) {
        m_Panes[i] = new QLabel(bar);
        m_Panes[i]->setTextFormat(Qt::PlainText);
    }
    m_Panes[0]->setMinimumWidth(200);
    m_Panes[0]->setFrameStyle(QFrame::NoFrame);
    // 320 pixels at least, more when a drive's text needs it.
    m_Panes[1]->setMinimumWidth(320);
    m_Panes[1]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_Panes[2]->setText(LoadStringResource(ID_INDICATOR_CAPS));
    m_Panes[3]->setText(LoadStringResource(ID_INDICATOR_NUM));
    for (int i : {2, 3}) {
        m_Panes[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_Panes[i]->setAlignment(Qt::AlignCenter);
        m_Panes[i]->setMinimumWidth(m_Panes[i]->fontMetrics().horizontalAdvance(m_Panes[i]->text()) + 8);
    }
    UpdateLockPanes();
    // The locks change with keys and while another window has the focus.
    qApp->installEventFilter(this);
    bar->addWidget(m_Panes[0], 1);
    bar->addWidget(m_Panes[1]);
    bar->addPermanentWidget(m_Panes[2]);
    bar->addPermanentWidget(m_Panes[3]);
    SetPaneText(0, LoadStringResource(AFX_IDS_IDLEMESSAGE));

    // Placement from the profile, corrected to the screen.
    const WindowPlacement p = CorrectPlacement(ReadStoredPlacement(), ScreenSize());
    move(p.left, p.top);
    resize(p.width, p.height);

    LoadBarState();
    return 0;
}

void CMainFrame::SetView(CKalvoView* view)
{
    m_pView = view;
    setCentralWidget(view);
}

void CMainFrame::ActivateFrame()
{
    show();
    // Let everything already queued run, so the window is painted before
    // a modal dialog starts its own loop.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    m_Doc.SetTitle(QString());

    if (Runner()) {
        const int result = Runner()(*this, m_Doc);
        if (result == platform::IDCANCEL)
            QTimer::singleShot(0, this, &QWidget::close);
    }
}

// A frame without a view runs the drive selection itself; with one, the
// view takes the command (it also clears what it showed of the old drive).
void CMainFrame::OnDeviceSelectCDROM()
{
    if (Runner())
        Runner()(*this, m_Doc);
}

void CMainFrame::SetPaneText(int pane, const QString& text)
{
    if (pane < 0 || pane >= kPaneCount || !m_Panes[pane])
        return;
    m_Panes[pane]->setText(text);
    m_Panes[pane]->repaint();
}

QString CMainFrame::PaneText(int pane) const
{
    return pane >= 0 && pane < kPaneCount && m_Panes[pane] ? m_Panes[pane]->text() : QString();
}

void CMainFrame::SetDeviceMenuEntries(const QStringList& entries)
{
    for (QAction* a : m_DeviceEntries) {
        m_Actions.erase(a->data().toInt());
        m_DeviceMenu->removeAction(a);
        a->deleteLater();
    }
    m_DeviceEntries.clear();
    for (int i = 0; i < entries.size() && i < kQuickSelectCount; ++i)
        m_DeviceEntries.append(AddCommand(m_DeviceMenu, ID_DEVICE_CDROM1 + i, entries[i], true));
    UpdateCommandUI();
}

void CMainFrame::OnUpdateFrameTitle()
{
    // "document title - window title"
    setWindowTitle(m_Doc.GetTitle() + QStringLiteral(" - ") + DocString(0));
}

QAction* CMainFrame::Action(int id) const
{
    auto it = m_Actions.find(id);
    return it == m_Actions.end() ? nullptr : it->second;
}

QMenu* CMainFrame::Menu(const QString& title) const
{
    for (QAction* a : menuBar()->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

bool CMainFrame::OnCommand(int id)
{
    if (m_pView && m_pView->OnCommand(id))
        return true;
    if (m_Doc.OnCmdMsg(id))
        return true;
    if (OnFrameCommand(id))
        return true;
    return m_AppCommands && m_AppCommands(id);
}

void CMainFrame::UpdateCommandUI()
{
    for (const auto& [id, action] : m_Actions) {
        bool checked = action->isChecked();
        bool enabled = true;
        if (!(m_pView && m_pView->OnUpdateCmdUI(id, &checked, &enabled)) &&
            !m_Doc.OnUpdateCmdUI(id, &checked, &enabled))
            OnUpdateFrameCmdUI(id, &checked, &enabled);
        if (action->isCheckable())
            action->setChecked(checked);
        action->setEnabled(enabled);
    }
}

bool CMainFrame::OnFrameCommand(int id)
{
    switch (id) {
    case ID_VIEW_SELECT_CDROM_ON_STARTUP: OnViewSelectCDROMOnStartup(); return true;
    case ID_DEVICE_RESET: OnDeviceReset(); return true;
    case ID_DEVICE_SELECT_CDROM: OnDeviceSelectCDROM(); return true;
    case ID_FILE_LOAD_MEDIUM: OnFileLoadMedium(); return true;
    case ID_FILE_EJECT_MEDIUM: OnFileEjectMedium(); return true;
    case ID_FILE_CONVERT_WAV_MP3: OnFileConvertWavToMp3(); return true;
    case ID_FILE_VERIFY_RIP:
        if (m_pView && m_Doc.m_CDROMPresent != 0)
            m_pView->OnFileVerifyRip();
        return true;
    case ID_OPTIONS:
        if (m_pView)
            ::OnOptions(*m_pView);
        return true;
    case ID_VIEW_STATUS_BAR: OnViewStatusBar(); return true;
    case ID_APP_EXIT: close(); return true;
    default: return false;
    }
}

bool CMainFrame::OnUpdateFrameCmdUI(int id, bool* checked, bool*) const
{
    switch (id) {
    case ID_VIEW_SELECT_CDROM_ON_STARTUP:
        *checked = settings::ShowSelectCDROMOnStartup.Read() != 0;
        return true;
    case ID_VIEW_STATUS_BAR:
        *checked = statusBar()->isVisibleTo(this);
        return true;
    default:
        return false;
    }
}

void CMainFrame::OnViewSelectCDROMOnStartup()
{
    settings::ShowSelectCDROMOnStartup.Write(settings::ShowSelectCDROMOnStartup.Read() == 0 ? 1 : 0);
}

void CMainFrame::OnDeviceReset()
{
    if (m_Doc.m_CDROMPresent == 0 || !m_pView)
        return;
    if (m_pView->ResetSelectedDrive() == 1)
        platform::MessageBox(QStringLiteral("Reset device successful."), QStringLiteral("Reset device"), platform::MB_OK);
}

void CMainFrame::OnFileLoadMedium()
{
    if (m_Doc.m_CDROMPresent == 0 || !m_pView)
        return;
    m_pView->LoadEjectSelectedDrive(true);
}

void CMainFrame::OnFileEjectMedium()
{
    if (m_Doc.m_CDROMPresent == 0 || !m_pView)
        return;
    m_pView->LoadEjectSelectedDrive(false);
}

void CMainFrame::OnFileConvertWavToMp3()
{
    output::FunctionTitle title([this](const QString& text) { m_Doc.SetTitle(text); });
    ::OnFileConvertWavToMp3(this, &title);
}

void CMainFrame::OnViewStatusBar()
{
    statusBar()->setVisible(!statusBar()->isVisibleTo(this));
}

void CMainFrame::LoadBarState()
{
    const CProfile& profile = AppProfile();
    if (profile.GetProfileInt(kBarSection, "BarID", 0) == AFX_IDW_STATUS_BAR &&
        profile.GetProfileInt(kBarSection, "Visible", 1) == 0)
        statusBar()->hide();
}

void CMainFrame::SaveBarState()
{
    CProfile& profile = AppProfile();
    profile.WriteProfileInt(kBarSection, "BarID", AFX_IDW_STATUS_BAR);
    profile.WriteProfileInt(kBarSection, "Visible", statusBar()->isVisibleTo(this) ? 1 : 0);
}

void CMainFrame::OnClose()
{
    if (m_Doc.m_Aspi.m_Ready && m_pView)
        m_pView->PauseSelectedDrive();
    SaveBarState();
    // The normal position: the frame's top-left corner and the size it
    // was given.
    const QRect normal = (isMaximized() || isMinimized() || isFullScreen())
                             ? normalGeometry()
                             : QRect(pos(), size());
    StorePlacement(normal);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A running recording is stopped first, or goes on with the window.
    if (m_pView && !m_pView->MayClose()) {
        event->ignore();
        return;
    }
    OnClose();
    event->accept();
}
