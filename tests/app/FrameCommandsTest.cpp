// Menu, accelerators, prompts, the frame's and the document's commands,
// ActivateFrame's drive selection, Help and About.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>

#include "app/AppFixture.h"
#include "platform/Dialogs.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "aspi/aspi.h"
#include "scsi/AspiBinding.h"
#include <cstddef>
#include <cstring>
#include <vector>
#include "settings/Profile.h"
#include "settings/SettingsTable.h"

namespace {

// "text" per item, "-" per separator, "*" after a checkable item.
QStringList Items(QMenu* menu)
{
    QStringList items;
    for (QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isCheckable() ? "*" : ""));
    return items;
}

// Completes every request at once and keeps the command byte and CDB
// opcode of each (0xFF for requests without a CDB).
std::vector<std::pair<int, int>> g_requests;
uint32_t CountingPassThrough(void* srb)
{
    auto* block = static_cast<uint8_t*>(srb);
    const int cmd = block[0];
    g_requests.push_back({cmd, cmd == SC_EXEC_SCSI_CMD ? static_cast<SRB_ExecSCSICmd*>(srb)->CDBByte[0] : 0xFF});
    block[offsetof(SRB_ExecSCSICmd, SRB_Status)] = SS_COMP;
    return SS_COMP;
}

struct ScopedPassThrough {
    PFN_SendASPI32Command saved = g_SendASPI32Command;
    ScopedPassThrough()
    {
        g_requests.clear();
        g_SendASPI32Command = &CountingPassThrough;
    }
    ~ScopedPassThrough() { g_SendASPI32Command = saved; }
};

} // namespace

TEST(Menu, StructureOfMenu120)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    QStringList top;
    for (QAction* a : s.Frame().menuBar()->actions())
        top << a->text();
    EXPECT_EQ(top, (QStringList{"&File", "&View", "&Device", "&Options", "&Help"}));
    EXPECT_EQ(Items(s.Frame().Menu("&File")),
              (QStringList{"Convert wav -> &mp3", "&Verify rip...", "&Open disc image...", "-", "&Load CD-ROM medium", "&Eject CD-ROM medium", "-", "E&xit"}));
    EXPECT_EQ(Items(s.Frame().Menu("&View")),
              (QStringList{"&View Select CD-ROM Dialog on startup*", "&Enable ToolTips*", "&Status Bar*",
                           "&Trace Window*", "&Clean Trace Window"}));
    EXPECT_EQ(Items(s.Frame().Menu("&Device")), (QStringList{"&Reset CD-ROM", "-", "&Select CD-ROM", "-"}));
    EXPECT_EQ(Items(s.Frame().Menu("&Help")), (QStringList{"&Contents", "&About KALVO..."}));
    EXPECT_EQ(s.Frame().Action(ID_OPTIONS)->text(), QStringLiteral("&Options"));
}

TEST(Menu, AcceleratorsSendTheButtonCommands)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    const std::pair<const char*, int> keys[] = {{"F1", ID_HELP}, {"F2", 1031}, {"F3", 1036}, {"F4", 1037},
                                                {"F5", 1038}, {"F6", 1039}, {"F7", 1041}, {"F8", 1042},
                                                {"F9", 1043}, {"F10", 1044}, {"F12", 1035}};
    for (const auto& [key, id] : keys) {
        QAction* a = s.Frame().Action(id);
        ASSERT_NE(a, nullptr) << key;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromLatin1(key))) << key;
    }
    // F1 opens the help.
    s.Frame().Action(ID_HELP)->trigger();
    ASSERT_NE(s.app->HelpWindow(), nullptr);
}

TEST(Menu, HoverShowsThePromptInPaneZeroAndIdleTextAfterwards)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("May I serve you"));
    QMenu* view = s.Frame().Menu("&View");
    emit view->hovered(s.Frame().Action(ID_VIEW_SELECT_CDROM_ON_STARTUP));
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("Show or hide the 'Select CD-ROM' dialog on startup"));
    // Only the prompt, not the tip after "\n".
    emit s.Frame().Menu("&Help")->hovered(s.Frame().Action(ID_APP_ABOUT));
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("Show information about the program."));
    emit s.Frame().Menu("&File")->hovered(s.Frame().Action(ID_APP_EXIT));
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("Quit the application."));
    emit view->aboutToHide();
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("May I serve you"));
    EXPECT_TRUE(s.Frame().PaneText(1).isEmpty());
    // The two lock indicators, on the status bar 59393.
    EXPECT_EQ(s.Frame().PaneText(2), QStringLiteral("UF"));
    EXPECT_EQ(s.Frame().PaneText(3), QStringLiteral("NUM"));
    EXPECT_EQ(GetDlgItem(&s.Frame(), ID_VIEW_STATUS_BAR), s.Frame().statusBar());
}

TEST(Menu, PromptOfTheMenuBarsOwnCommandGoesWhenThePointerLeaves)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    QMenuBar* bar = s.Frame().menuBar();
    // Passing over "&Options" shows its prompt ...
    emit bar->hovered(s.Frame().Action(ID_OPTIONS));
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("Settings for default path, filename, ..."));
    // ... a menu title has none ...
    emit bar->hovered(s.Frame().Menu("&Help")->menuAction());
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("May I serve you"));
    // ... and leaving the bar brings the idle text back.
    emit bar->hovered(s.Frame().Action(ID_OPTIONS));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("May I serve you"));
}

TEST(Menu, CheckMarksFollowTheSettings)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    s.Frame().UpdateCommandUI();
    for (int id : {ID_VIEW_SELECT_CDROM_ON_STARTUP, ID_VIEW_TOOLTIPS, ID_VIEW_TRACE_WINDOW, ID_VIEW_STATUS_BAR})
        EXPECT_TRUE(s.Frame().Action(id)->isChecked()) << id;

    // On an empty profile the start-up dialog command writes 0.
    s.Frame().Action(ID_VIEW_SELECT_CDROM_ON_STARTUP)->trigger();
    EXPECT_EQ(AppProfile().GetProfileInt("View", "ShowSelectCDROMOnStartup", -7), 0);
    s.Frame().UpdateCommandUI();
    EXPECT_FALSE(s.Frame().Action(ID_VIEW_SELECT_CDROM_ON_STARTUP)->isChecked());
    s.Frame().Action(ID_VIEW_SELECT_CDROM_ON_STARTUP)->trigger();
    EXPECT_EQ(settings::ShowSelectCDROMOnStartup.Read(), 1);

    // The view's two: through the frame's routing.
    s.Frame().Action(ID_VIEW_TRACE_WINDOW)->trigger();
    s.Frame().Action(ID_VIEW_TOOLTIPS)->trigger();
    s.Frame().UpdateCommandUI();
    EXPECT_FALSE(s.Frame().Action(ID_VIEW_TRACE_WINDOW)->isChecked());
    EXPECT_FALSE(s.Frame().Action(ID_VIEW_TOOLTIPS)->isChecked());
    EXPECT_EQ(s.View().m_TraceWnd->geometry().size(), QSize(0, 0));
}

TEST(FrameCommands, ResetLoadAndEjectDoNothingBeforeADriveWasChosen)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    ASSERT_EQ(s.Doc().m_CDROMPresent, 0);
    ScopedPassThrough passThrough;
    for (int id : {ID_DEVICE_RESET, ID_FILE_LOAD_MEDIUM, ID_FILE_EJECT_MEDIUM})
        s.Frame().Action(id)->trigger();
    EXPECT_TRUE(g_requests.empty());
    EXPECT_TRUE(s.boxes.Boxes().empty());
}

TEST(FrameCommands, ConvertAsksForTheWaveFileFirst)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    QStringList captions;
    platform::ScopedModalHook hook([&](QDialog& dlg) {
        captions << dlg.windowTitle();
        return int(QDialog::Rejected);
    });
    s.Frame().Action(ID_FILE_CONVERT_WAV_MP3)->trigger();
    EXPECT_EQ(captions, QStringList{QStringLiteral("KALVO: Select file (16bit, stereo, 44,1 KHz) to convert to MP3")});
}

TEST(FrameCommands, WithADriveTheySendTheirRequests)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    s.Doc().m_CDROMPresent = 1;
    s.Doc().m_SelectedDevice.m_HA = 0;
    s.Doc().m_SelectedDevice.m_Target = 1;
    s.Doc().m_SelectedDevice.m_LUN = 0;
    ScopedPassThrough passThrough;

    // The pause looks at the drive first (TEST UNIT READY, READ SUB-CHANNEL:
    // nothing plays here), then START STOP UNIT.
    const std::vector<std::pair<int, int>> pause = {{SC_EXEC_SCSI_CMD, 0x00}, {SC_EXEC_SCSI_CMD, 0x42}};
    s.Frame().Action(ID_FILE_EJECT_MEDIUM)->trigger();
    auto expected = pause;
    expected.push_back({SC_EXEC_SCSI_CMD, 0x1B});
    EXPECT_EQ(g_requests, expected);

    g_requests.clear();
    s.boxes.Answer(platform::IDYES);   // the drive's own question
    s.Frame().Action(ID_DEVICE_RESET)->trigger();
    EXPECT_EQ(g_requests, (std::vector<std::pair<int, int>>{{SC_RESET_DEV, 0xFF}}));
    ASSERT_EQ(s.boxes.Boxes().size(), 2u);
    EXPECT_EQ(s.boxes.Boxes()[1].text, QStringLiteral("Reset device successful."));
    EXPECT_EQ(s.boxes.Boxes()[1].caption, QStringLiteral("Reset device"));
    EXPECT_EQ(s.boxes.Boxes()[1].style, platform::MB_OK);

    // Closing pauses the drive while the layer is ready.
    g_requests.clear();
    ASSERT_EQ(s.Doc().m_Aspi.m_Ready, 1);
    s.Frame().close();
    EXPECT_EQ(g_requests, pause);
}

// Fails the reset request, answers everything else with a CHECK CONDITION
// 2/3Ah (no disc), so any block it touches carries that sense.
static uint32_t FailingPassThrough(void* srb)
{
    auto* block = static_cast<uint8_t*>(srb);
    if (block[0] == SC_EXEC_SCSI_CMD) {
        auto* exec = static_cast<SRB_ExecSCSICmd*>(srb);
        exec->SenseArea[0] = 0x70;
        exec->SenseArea[2] = 0x02;
        exec->SenseArea[12] = 0x3A;
        exec->SRB_TargStat = STATUS_CHKCOND;
    }
    block[offsetof(SRB_ExecSCSICmd, SRB_Status)] = SS_ERR;
    return SS_ERR;
}

TEST(FrameCommands, ResetLoadAndEjectLeaveTheViewsRequestAlone)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    s.Doc().m_CDROMPresent = 1;
    s.Doc().m_SelectedDevice.m_Target = 1;
    // The view's last request: a MEDIUM ERROR with its own sense.
    SRB_ExecSCSICmd& viewBlock = s.View().m_Device.m_SRB;
    viewBlock.SRB_Status = SS_ERR;
    viewBlock.SRB_TargStat = STATUS_CHKCOND;
    viewBlock.SenseArea[0] = 0x70;
    viewBlock.SenseArea[2] = 0x03;
    viewBlock.SenseArea[12] = 0x11;
    const SRB_ExecSCSICmd before = viewBlock;

    PFN_SendASPI32Command saved = g_SendASPI32Command;
    g_SendASPI32Command = &FailingPassThrough;
    s.boxes.Answer(platform::IDYES);
    s.Frame().Action(ID_DEVICE_RESET)->trigger();
    s.Frame().Action(ID_FILE_LOAD_MEDIUM)->trigger();
    s.Frame().Action(ID_FILE_EJECT_MEDIUM)->trigger();
    g_SendASPI32Command = saved;

    // question, then the failed reset's box, which has no sense of its own
    ASSERT_EQ(s.boxes.Boxes().size(), 2u);
    const QString resetBox = s.boxes.Boxes()[1].text;
    EXPECT_TRUE(resetBox.contains(QStringLiteral("ASPI-Status:\t04"))) << resetBox.toStdString();
    EXPECT_TRUE(resetBox.contains(QStringLiteral("Sense-Key\t00"))) << resetBox.toStdString();
    EXPECT_FALSE(resetBox.contains(QStringLiteral("UNRECOVERED READ ERROR"))) << resetBox.toStdString();
    EXPECT_EQ(std::memcmp(&before, &viewBlock, sizeof before), 0);
}

TEST(QuickSelect, ChoosesTheTableEntryAndShowsItInPaneOne)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    CdRomDevice& d = s.Doc().m_DeviceTable[1];
    d.m_HA = 1;
    d.m_Target = 2;
    d.m_LUN = 0;
    d.m_VendorID = "VIRTUAL";
    d.m_ProductID = "100% CD-ROM";
    d.m_ReadModeName = "MMC";
    s.Frame().SetDeviceMenuEntries({"D: first", "E: second"});
    EXPECT_EQ(Items(s.Frame().Menu("&Device")),
              (QStringList{"&Reset CD-ROM", "-", "&Select CD-ROM", "-", "D: first*", "E: second*"}));

    // Their prompts, spelt as they have always been.
    emit s.Frame().Menu("&Device")->hovered(s.Frame().Action(ID_DEVICE_CDROM1 + 1));
    EXPECT_EQ(s.Frame().PaneText(0), QStringLiteral("Select second available CD-ROM devicce"));

    s.Frame().Action(ID_DEVICE_CDROM1 + 1)->trigger();
    EXPECT_EQ(s.Frame().PaneText(1), QStringLiteral("VIRTUAL 100% CD-ROM (1, 2, 0, MMC)"));
    EXPECT_EQ(s.Doc().m_SelectedIndex, 1);
    EXPECT_EQ(s.Doc().m_SelectedDevice.m_Target, 2);
    EXPECT_EQ(s.Doc().m_CDROMPresent, 0);
    s.Frame().UpdateCommandUI();
    EXPECT_FALSE(s.Frame().Action(ID_DEVICE_CDROM1)->isChecked());
    EXPECT_TRUE(s.Frame().Action(ID_DEVICE_CDROM1 + 1)->isChecked());

    // A new list replaces the old entries.
    s.Frame().SetDeviceMenuEntries({"F: only"});
    EXPECT_EQ(Items(s.Frame().Menu("&Device")),
              (QStringList{"&Reset CD-ROM", "-", "&Select CD-ROM", "-", "F: only*"}));
    EXPECT_EQ(s.Frame().Action(ID_DEVICE_CDROM1 + 1), nullptr);
}

TEST(Document, StartsWithNoDriveChosen)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    const CKalvoDoc& doc = s.Doc();
    EXPECT_EQ(doc.m_FirstSelection, 1);
    EXPECT_EQ(doc.m_SelectedIndex, 0);
    EXPECT_EQ(doc.m_SelectedDevice.m_HA, 255);
    EXPECT_EQ(doc.m_SelectedDevice.m_Target, 255);
    EXPECT_EQ(doc.m_SelectedDevice.m_LUN, 255);
    EXPECT_EQ(doc.m_SelectedDevice.m_DriveLetter, '?');
    EXPECT_EQ(doc.m_SelectedDevice.m_CDRType, 2);
    EXPECT_EQ(s.layer.loads, 1);
    s.app.reset();
    EXPECT_EQ(s.layer.frees, 1);   // the document frees the layer
}

TEST(ActivateFrame, DriveSelectionRunsAfterTheTitleAndCancelCloses)
{
    struct Case {
        int result;
        bool staysOpen;
    };
    for (const Case& c : {Case{platform::IDOK, true}, Case{-1, true}, Case{platform::IDCANCEL, false}}) {
        StartedApp s;
        QString titleSeen;
        bool visibleSeen = false;
        ScopedRunner runner([&](CMainFrame& frame, CKalvoDoc& doc) {
            titleSeen = doc.GetTitle();
            visibleSeen = frame.isVisible();
            return c.result;
        });
        ASSERT_TRUE(s.Start());
        EXPECT_TRUE(visibleSeen);
        EXPECT_EQ(titleSeen, "KALVO " + s.Doc().m_strVersion);
        s.Frame().move(40, 60);
        QApplication::processEvents();
        EXPECT_EQ(s.Frame().isVisible(), c.staysOpen) << c.result;
        if (!c.staysOpen) {   // closed through OnClose: placement stored
            EXPECT_EQ(settings::WindowTop.Read(), 62);
        }
    }
}

TEST(Help, ContentsShowTheHelpPageAtItsContents)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    s.Frame().Action(ID_HELP_CONTENTS)->trigger();
    QTextBrowser* help = s.app->HelpWindow();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->source().fileName(), QStringLiteral("kalvo.html"));
    EXPECT_EQ(help->source().fragment(), QStringLiteral("contents"));
    EXPECT_FALSE(help->testAttribute(Qt::WA_QuitOnClose));
    const QString text = help->toPlainText();
    for (const char* topic : {"Table Of Content", "Record Selection", "trace window", "Select CD-ROM", "Options"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(topic))) << topic;

    // Escape closes it, as it closes the program's dialogs; F1 opens it again.
    help->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(help));
    QTest::keyClick(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
    s.Frame().Action(ID_HELP_CONTENTS)->trigger();
    EXPECT_TRUE(help->isVisible());
}

TEST(About, ModalBoxWithTitleAndVersion)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    QStringList labels;
    platform::ScopedModalHook hook([&](QDialog& dlg) {
        for (QLabel* l : dlg.findChildren<QLabel*>())
            labels << l->text();
        return int(QDialog::Accepted);
    });
    s.Frame().Action(ID_APP_ABOUT)->trigger();
    EXPECT_TRUE(labels.contains("KALVO " + s.Doc().m_strVersion));
    EXPECT_TRUE(labels.filter("mailto:").size() == 1);
    EXPECT_TRUE(labels.filter("https://").size() == 1);
}
