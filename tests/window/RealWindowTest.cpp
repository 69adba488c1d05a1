// The whole program on a real X server with its real pass-through layer and
// a virtual drive holding a 15-track disc: the window as a user enlarges
// it, File > Verify rip keeping it painted, and closing it while it records
// (the window manager's close request, as the title bar's button sends it).
// With KALVO_SCREENSHOT_DIR set, pictures of the three are saved there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

#include "app/KalvoApp.h"
#include "app/KalvoDoc.h"
#include "app/MainFrame.h"
#include "common/TempProfile.h"
#include "devices/SelectCDROMDlg.h"
#include "extraction/RecordProgressDlg.h"
#include "extraction/VerifyProgressDlg.h"
#include "platform/Dialogs.h"
#include "platform/DriveMap.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "resources/resource.h"
#include "resources/resource_output.h"
#include "settings/SaveFileDialog.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"
#include "view/SelectCDROMCommand.h"
// Last: Xlib's macros (Status, None, Bool) would rename the program's own names.
#include <X11/Xlib.h>

namespace {

QString Picture(const char* name)
{
    const QByteArray dir = qgetenv("KALVO_SCREENSHOT_DIR");
    return dir.isEmpty() ? QString() : QString::fromLocal8Bit(dir) + '/' + name;
}

// The part of the screen the program's windows cover, as a PNG.
bool SaveScreen(const QString& file)
{
    QRect covered;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            covered = covered.united(w->frameGeometry());
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, covered.x(), covered.y(), covered.width(), covered.height()).save(file);
}

// Runs look at every turn of the event loop while it lives.
class Watcher {
public:
    explicit Watcher(std::function<void()> look) : m_look(std::move(look))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_look(); });
        m_timer.start(0);
    }

private:
    std::function<void()> m_look;
    QTimer m_timer;
};

template <class T>
T* Visible()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

struct RealProgram {
    TempProfile profile;
    QTemporaryDir out;
    QString logToVerify;
    std::unique_ptr<CKalvoApp> app;
    std::unique_ptr<platform::ScopedModalHook> hook;

    // more: further keys of the drive's section
    explicit RealProgram(const QByteArray& more = {})
    {
        QFile ini(profile.ConfigDir() + "virtual-drives.ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Drive1]\nImage=generated:15:2\n" + more);
        ini.close();
        settings::DefaultSavePath.Write(out.path() + "/");
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
        CMainFrame::SetSelectCDROMRunner([](CMainFrame& frame, CKalvoDoc& doc) {
            return RunSelectCDROMDialog(doc, frame.GetActiveView(), &frame);
        });
        // The drive choice confirmed, the save dialog and the rip log's
        // file dialog accepted as they open.
        hook = std::make_unique<platform::ScopedModalHook>([this](QDialog& d) {
            if (dynamic_cast<CSaveFileDialog*>(&d))
                return int(QDialog::Accepted);
            if (auto* select = dynamic_cast<CSelectCDROMDlg*>(&d)) {
                select->OnOK();
                return d.result();
            }
            if (auto* file = dynamic_cast<QFileDialog*>(&d)) {
                file->selectFile(logToVerify);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
    }
    ~RealProgram()
    {
        app.reset();
        CMainFrame::SetSelectCDROMRunner({});
        platform::GetDriveMap().Clear();
        platform::SetRegistry(nullptr);
    }
    bool Start()
    {
        app = std::make_unique<CKalvoApp>();
        if (!app->InitInstance())
            return false;
        return QTest::qWaitForWindowExposed(&Frame(), 5000);
    }
    CMainFrame& Frame() { return *app->Frame(); }
    CKalvoView& View() { return *app->View(); }
    QTreeWidget& List() { return *View().m_lstTOC; }
    void ReadToc()
    {
        Frame().OnCommand(IDC_BUTTON_READ_TOC);
        QCoreApplication::processEvents();
    }
    int WholeRowsShown()
    {
        int rows = 0;
        for (int i = 0; i < List().topLevelItemCount(); ++i)
            if (List().viewport()->rect().contains(List().visualItemRect(List().topLevelItem(i))))
                ++rows;
        return rows;
    }
    void SelectRows(int count)
    {
        List().clearSelection();
        for (int i = 0; i < count; ++i)
            List().topLevelItem(i)->setSelected(true);
        QCoreApplication::processEvents();
    }
    void ResizeTo(QSize size)
    {
        Frame().resize(size);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Frame().size() == size; }, 3000));
        QTest::qWait(100);
    }
    QStringList Files() const { return QDir(out.path()).entryList(QDir::Files); }
};

// The title bar's close button: WM_DELETE_WINDOW from outside the program.
void SendCloseRequest(QWidget& window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XEvent e = {};
    e.xclient.type = ClientMessage;
    e.xclient.window = static_cast<Window>(window.winId());
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, e.xclient.window, False, NoEventMask, &e);
    XFlush(display);
    XCloseDisplay(display);
}

} // namespace

TEST(RealWindow, AnEnlargedWindowShowsTheListAndTheTrace)
{
    RealProgram p;
    ASSERT_TRUE(p.Start());
    p.ReadToc();
    ASSERT_EQ(p.List().topLevelItemCount(), 15);
    EXPECT_LE(p.WholeRowsShown(), 4);   // the first size, as the form has it
    const int traceHeight = p.View().m_TraceWnd->height();

    p.ResizeTo(QSize(1000, 800));
    EXPECT_GE(p.WholeRowsShown(), 10);
    EXPECT_GT(p.View().m_TraceWnd->height(), traceHeight + 100);
    EXPECT_GT(p.List().columnWidth(0), 170 + 300);
    if (const QString file = Picture("main-window-enlarged-15-tracks.png"); !file.isEmpty()) {
        EXPECT_TRUE(p.Frame().grab().save(file));
    }
}

TEST(RealWindow, VerifyKeepsTheWindowPaintedAndShowsItsProgress)
{
    RealProgram p;
    ASSERT_TRUE(p.Start());
    p.ReadToc();
    p.SelectRows(3);
    p.Frame().OnCommand(IDC_BUTTON_RECORD);
    QCoreApplication::processEvents();
    const QStringList logs = QDir(p.out.path()).entryList({"*.log"}, QDir::Files);
    ASSERT_EQ(logs.size(), 1) << p.Files().join(",").toStdString();
    p.logToVerify = p.out.filePath(logs[0]);

    // While the verify reads, the window is asked to paint; it must do so
    // before the verify ends.
    struct Painted : QObject {
        bool asked = false, painted = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            painted = painted || (asked && e->type() == QEvent::Paint);
            return false;
        }
    } list;
    p.List().viewport()->installEventFilter(&list);
    bool seen = false, pictured = false;
    Watcher watch([&] {
        CVerifyProgressDlg* dlg = Visible<CVerifyProgressDlg>();
        if (!dlg)
            return;
        seen = true;
        if (!list.asked) {
            list.asked = true;
            p.List().viewport()->update();
        }
        if (!pictured && list.painted)
            if (const QString file = Picture("verify-rip-progress-window.png"); !file.isEmpty())
                pictured = SaveScreen(file);
    });
    platform::RecordingMessageBox boxes;
    platform::ScopedMessageBoxHandler scoped(boxes);
    p.Frame().OnCommand(ID_FILE_VERIFY_RIP);
    const bool paintedWhileVerifying = list.painted;
    EXPECT_TRUE(seen);
    EXPECT_TRUE(paintedWhileVerifying);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.endsWith("Every track is the same."));
}

TEST(RealWindow, ClosingWhileRecordingAsksAndYesStopsIt)
{
    // At single speed a track takes its two seconds: the close request
    // reaches the program well before the recording ends.
    RealProgram p("SpeedLimit=1\n");
    ASSERT_TRUE(p.Start());
    settings::WriteLogAndCue.Write(0);
    p.ReadToc();
    p.SelectRows(3);
    platform::UseQtMessageBoxes();   // the real question, answered by a click
    bool requested = false, asked = false;
    QString question;
    Watcher watch([&] {
        CRecordProgressDlg* dlg = Visible<CRecordProgressDlg>();
        auto* bar = dlg ? qobject_cast<QProgressBar*>(dlg->GetDlgItem(IDC_REC_PROGRESS)) : nullptr;
        if (!requested && bar && dlg->windowTitle().endsWith("track 02") && bar->value() * 3 >= bar->maximum()) {
            requested = true;
            SendCloseRequest(p.Frame());
        }
        if (QMessageBox* box = Visible<QMessageBox>(); box && !asked) {
            asked = true;
            question = box->text();
            QTest::qWait(100);
            if (const QString file = Picture("close-while-recording.png"); !file.isEmpty())
                SaveScreen(file);
            box->button(QMessageBox::Yes)->click();
        }
    });
    p.Frame().OnCommand(IDC_BUTTON_RECORD);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !p.Frame().isVisible(); }, 3000));
    EXPECT_TRUE(requested);
    EXPECT_TRUE(question.startsWith("KALVO is recording. Stop the recording and quit?")) << question.toStdString();
    EXPECT_FALSE(p.Frame().isVisible());
    EXPECT_EQ(p.Files(), QStringList{"KALVO01.wav"});   // the second track's file went
}
