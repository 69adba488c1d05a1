// The whole program on the demo disc, played with the function keys: the
// layer's entry points are linked in, so its drive runs on the test's
// manual clock.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QTreeWidget>

#include "app/KalvoApp.h"
#include "app/KalvoDoc.h"
#include "app/MainFrame.h"
#include "aspi/Layer.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/ControlText.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "devices/SelectCDROMDlg.h"
#include "view/SelectCDROMCommand.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/DriveMap.h"
#include "platform/Library.h"
#include "platform/Registry.h"
#include "resources/resource.h"
#include "view/KalvoView.h"

namespace {

// libwnaspi32.so as the program loads it, but the statically linked layer.
class LinkedLayer : public platform::LibraryLoader {
public:
    platform::HMODULE Load(const std::string&) override { return reinterpret_cast<platform::HMODULE>(uintptr_t{0xA5A50000}); }
    void* GetProc(platform::HMODULE, const std::string& symbol) override
    {
        if (symbol == "GetASPI32SupportInfo")
            return reinterpret_cast<void*>(&aspi::GetSupportInfo);
        if (symbol == "SendASPI32Command")
            return reinterpret_cast<void*>(&aspi::SendCommand);
        if (symbol == "GetASPI32DeviceNode")
            return reinterpret_cast<void*>(&aspi::GetDeviceNode);
        if (symbol == "GetASPI32Message")
            return reinterpret_cast<void*>(&aspi::GetMessage);
        return nullptr;
    }
    bool Free(platform::HMODULE) override { return true; }
    std::string LastError() override { return {}; }
};

struct DemoProgram {
    TempProfile profile;
    RecordedBoxes boxes;
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    aspi::CVirtualHost host;
    aspi::DrivePtr drive = host.AddDrive(aspi::MakeDemoDisc());
    aspi::CScopedConfiguration config{host};
    LinkedLayer layer;
    platform::ScopedLibraryLoader loader{layer};
    platform::ScopedModalHook hook{[](QDialog& d) {
        static_cast<CSelectCDROMDlg&>(d).OnOK();
        return d.result();
    }};
    std::unique_ptr<CKalvoApp> app;

    DemoProgram()
    {
        clock.SetRealGrace(std::chrono::milliseconds(50));
        CMainFrame::SetSelectCDROMRunner([](CMainFrame& frame, CKalvoDoc& doc) {
            return RunSelectCDROMDialog(doc, frame.GetActiveView(), &frame);
        });
    }
    ~DemoProgram()
    {
        app.reset();
        CMainFrame::SetSelectCDROMRunner({});
        platform::GetDriveMap().Clear();
        platform::SetRegistry(nullptr);
    }
    CKalvoView& View() { return *app->View(); }
    QString Text(int id) { return ControlText(View().GetDlgItem(id)).value_or(QString()); }
    // A function key pressed on the main window: its shortcut's action
    // (the offscreen platform activates no window to deliver keys to).
    void Press(Qt::Key key)
    {
        QAction* action = nullptr;
        for (QAction* a : app->Frame()->actions())
            if (a->shortcut() == QKeySequence(key))
                action = a;
        ASSERT_NE(action, nullptr) << key;
        action->trigger();
        QCoreApplication::processEvents();
    }
    // Time on the drive, then one tick of the position timer.
    void Wait(uint32_t ms)
    {
        clock.Advance(ms);
        View().OnTimer(kPositionTimerId);
    }
};

} // namespace

TEST(PlayDemo, F2F4PlaysTrackOneF6PausesF5PlaysTrackTwo)
{
    DemoProgram p;
    p.app = std::make_unique<CKalvoApp>();
    ASSERT_TRUE(p.app->InitInstance());
    ASSERT_EQ(p.app->Doc()->m_SelectedDevice.m_VendorID, "KALVO   ");

    p.Press(Qt::Key_F2);
    ASSERT_EQ(p.View().m_lstTOC->topLevelItemCount(), 4);
    ASSERT_EQ(p.View().m_SelectedTrack, 0);

    p.Press(Qt::Key_F4);
    EXPECT_TRUE(p.View().m_strTrace.Text().contains("Track#01: play from 00:00.00 to "));
    p.Wait(2000);
    EXPECT_TRUE(p.Text(IDC_STATIC_TIME).startsWith("00:02.")) << p.Text(IDC_STATIC_TIME).toStdString();
    EXPECT_EQ(p.Text(IDC_STATIC_TRACK_INDEX), "Track: 1, Index: 1");

    p.Press(Qt::Key_F6);
    EXPECT_EQ(p.Text(IDC_BUTTON_STOP_PAUSE), "F6 Resume");
    p.Press(Qt::Key_F6);
    EXPECT_EQ(p.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");

    p.Press(Qt::Key_F5);
    EXPECT_EQ(p.View().m_SelectedTrack, 1);
    EXPECT_TRUE(p.View().m_strTrace.Text().contains("Track#02: play from 00:00.00 to "));
    p.Wait(1000);
    EXPECT_EQ(p.Text(IDC_STATIC_TIME), "00:01.00");
    EXPECT_EQ(p.Text(IDC_STATIC_TRACK_INDEX), "Track: 2, Index: 1");
    EXPECT_TRUE(p.boxes.Boxes().empty());
}
