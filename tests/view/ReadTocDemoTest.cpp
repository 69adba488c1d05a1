// The program as a new user starts it (the layer loaded by name, no
// configuration: the virtual drive with the built-in demo disc), then F2.
// Also writes a picture of the main window with the list and a record
// selection; KALVO_SCREENSHOT_DIR keeps it (else a temporary folder).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTreeWidget>

#include "app/KalvoApp.h"
#include "app/KalvoDoc.h"
#include "app/MainFrame.h"
#include "common/ControlText.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "devices/SelectCDROMDlg.h"
#include "view/SelectCDROMCommand.h"
#include "discinfo/DiscInfo.h"
#include "platform/Dialogs.h"
#include "platform/DriveMap.h"
#include "platform/Registry.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "view/KalvoView.h"

namespace {

struct FreshStart {
    TempProfile profile;
    RecordedBoxes boxes;
    // The start-up's drive selection is confirmed as the user would.
    platform::ScopedModalHook hook{[](QDialog& d) {
        static_cast<CSelectCDROMDlg&>(d).OnOK();
        return d.result();
    }};
    std::unique_ptr<CKalvoApp> app;

    FreshStart()
    {
        CMainFrame::SetSelectCDROMRunner([](CMainFrame& frame, CKalvoDoc& doc) {
            return RunSelectCDROMDialog(doc, frame.GetActiveView(), &frame);
        });
    }
    ~FreshStart()
    {
        app.reset();
        CMainFrame::SetSelectCDROMRunner({});
        platform::GetDriveMap().Clear();
        platform::SetRegistry(nullptr);
    }
    CKalvoView& View() { return *app->View(); }
    QString Row(int i) { return View().m_lstTOC->topLevelItem(i)->text(0); }
    void PressF2()
    {
        app->Frame()->OnCommand(IDC_BUTTON_READ_TOC);
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(ReadTocDemo, FreshStartListsTheDemoDiscThenItsStoredTitles)
{
    FreshStart s;
    s.app = std::make_unique<CKalvoApp>();
    ASSERT_TRUE(s.app->InitInstance());
    ASSERT_EQ(s.app->Doc()->m_Aspi.m_Ready, 1) << "libwnaspi32.so beside the test";
    ASSERT_EQ(s.app->Doc()->m_SelectedDevice.m_VendorID, "KALVO   ") << "a real drive was chosen";
    ASSERT_TRUE(s.View().GetDlgItem(IDC_BUTTON_READ_TOC)->isEnabled());

    s.PressF2();
    CKalvoView& v = s.View();
    // The demo disc's CD-Text names it, as cdplayer.ini has no section for it.
    ASSERT_EQ(v.m_lstTOC->topLevelItemCount(), 4);
    const char* titles[] = {"01 - A Scale", "02 - Twinkle, Twinkle", "03 - Ode to Joy", "04 - Frère Jacques"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(s.Row(i), titles[i]);
    EXPECT_TRUE(v.m_strTrace.Text().contains("Titles from the disc's CD-Text\nRead TOC\n"));
    const QString id = v.m_Toc.MediaIdentity;
    EXPECT_NE(id, "unknown");
    EXPECT_EQ(ControlText(v.GetDlgItem(IDC_GROUP_TOC)).value_or(""),
              "Media Identity: " + id + ", The Synthetic Players, KALVO Demo Disc; Choosen Track: 01 of 04");
    EXPECT_TRUE(v.GetDlgItem(IDC_BUTTON_EDIT_CD_INFO)->isEnabled());
    EXPECT_TRUE(s.boxes.Boxes().empty());

    // Titles stored for the demo's identity show at the next F2.
    TOCInfo stored = v.m_Toc;
    stored.Artist = "KALVO";
    stored.Title = "Demo Disc";
    stored.Entries[1].Title = "Second Tune";
    StoreDiscInfo(stored, v.m_EntryCount);
    s.PressF2();
    EXPECT_EQ(s.Row(1), "02 - Second Tune");
    EXPECT_EQ(s.Row(0), "01 - A Scale");
    EXPECT_TRUE(v.m_strTrace.Text().contains("Titles from cdplayer.ini\nRead TOC\n"));
    EXPECT_EQ(ControlText(v.GetDlgItem(IDC_GROUP_TOC)).value_or(""),
              "Media Identity: " + id + ", KALVO, Demo Disc; Choosen Track: 01 of 04");

    // A picture with the second track current and part of it selected.
    s.app->Frame()->resize(800, 600);
    // (an explicit selection: a plain setCurrentItem would read the keyboard
    // modifiers that an earlier test's Ctrl-click left behind)
    v.m_lstTOC->setCurrentItem(v.m_lstTOC->topLevelItem(1), 0,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    ASSERT_EQ(v.m_SelectedTrack, 1);
    auto type = [&](int id2, const char* text) {
        GetDlgItemAs<QLineEdit>(&v, id2)->setText(text);
        v.OnKillFocusSelectionEdit(id2);
    };
    const int length = v.m_Toc.Entries[1].Length.GetFrames();
    type(IDC_EDIT_START_BLOCK, QByteArray::number(length / 4).constData());
    type(IDC_EDIT_END_BLOCK, QByteArray::number(length * 3 / 4).constData());
    EXPECT_EQ(v.m_RecordStart.GetFrames(), length / 4);
    EXPECT_EQ(v.m_RecordEnd.GetFrames(), length * 3 / 4);
    QCoreApplication::processEvents();

    const QByteArray dir = qgetenv("KALVO_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? s.profile.Path() : QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);
    EXPECT_TRUE(s.app->Frame()->grab().save(folder + "/main-window-demo-disc.png"));
}
