// The view's commands on the virtual drive: Select CD-ROM with the same or
// another drive, the function keys before a table of contents and on a data
// row, Edit CD-Info putting the current row back, Special Record.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QListWidget>
#include <QLineEdit>

#include "app/EditCDInfoCommand.h"
#include "devices/SelectCDROMDlg.h"
#include "devices/resource_devices.h"
#include "discinfo/EditCDInfoDlg.h"
#include "discinfo/resource_discinfo.h"
#include "platform/Dialogs.h"
#include "resources/DlgItem.h"
#include "view/DiscViewFixture.h"

namespace {

constexpr uint8_t kPlayAudioMsf = 0x47;

// Every function key the view handles (F12 belongs to recording).
constexpr int kFunctionKeys[] = {
    IDC_BUTTON_PREV,      IDC_BUTTON_PLAY,     IDC_BUTTON_NEXT,      IDC_BUTTON_STOP_PAUSE,
    IDC_BUTTON_PLAY_START, IDC_BUTTON_PLAY_END, IDC_BUTTON_SET_START, IDC_BUTTON_SET_END,
};

// The Select CD-ROM dialog confirmed on drive row `row` (-1: as it opens),
// or cancelled.
platform::ModalHook ChooseDrive(int row, bool ok = true)
{
    return [row, ok](QDialog& dlg) {
        auto& d = static_cast<CSelectCDROMDlg&>(dlg);
        if (row >= 0)
            GetDlgItemAs<QListWidget>(&dlg, IDC_CDROM_LIST)->setCurrentRow(row);
        if (ok)
            d.OnOK();
        else
            d.OnCancel();
        return d.result();
    };
}

bool Traced(CKalvoView& v, const char* line) { return v.m_strTrace.Text().contains(QString(line) + "\n"); }

} // namespace

TEST(ViewCommands, SelectCdRomWithTheSameDriveKeepsTheList)
{
    DiscView d;
    d.Start(DiscOf("aaa", {0, 1500, 3000}, 4500));
    d.ReadToc();
    CKalvoView& v = d.View();
    v.OnCommand(IDC_BUTTON_PLAY);

    {
        platform::ScopedModalHook hook(ChooseDrive(-1, false));
        EXPECT_TRUE(v.OnCommand(ID_DEVICE_SELECT_CDROM));
    }
    EXPECT_FALSE(Traced(v, "Read mode changed"));

    {
        platform::ScopedModalHook hook(ChooseDrive(-1));
        v.OnCommand(ID_DEVICE_SELECT_CDROM);
    }
    EXPECT_TRUE(Traced(v, "Read mode changed"));
    EXPECT_FALSE(Traced(v, "CD-ROM changed, please reread the TOC"));
    EXPECT_EQ(d.List().topLevelItemCount(), 3);
    EXPECT_EQ(v.m_RecordEnd.GetFrames(), 1500);
    EXPECT_TRUE(d.Enabled(IDC_BUTTON_PLAY));
    EXPECT_NE(v.m_TimerId, 0);   // the play goes on
    EXPECT_TRUE(d.s.boxes.Boxes().empty());
}

TEST(ViewCommands, SelectCdRomWithAnotherDriveEmptiesTheListAndPausesTheOldOne)
{
    DiscView d;
    d.Start(DiscOf("aaa", {0, 1500, 3000}, 4500));
    aspi::DrivePtr second = d.host.AddDrive(DiscOf("aa", {0, 6000}, 12000));
    d.ReadToc();
    CKalvoView& v = d.View();
    const CdRomDevice first = d.s.doc->m_SelectedDevice;
    v.OnCommand(IDC_BUTTON_PLAY);
    d.clock.Advance(1000);

    {
        platform::ScopedModalHook hook(ChooseDrive(1));
        v.OnCommand(ID_DEVICE_SELECT_CDROM);
    }
    EXPECT_TRUE(Traced(v, "CD-ROM changed, please reread the TOC"));
    EXPECT_EQ(d.s.doc->m_SelectedDevice.m_Target, 1);
    EXPECT_EQ(v.m_TimerId, 0);
    PositionInfo pos;
    ASSERT_EQ(v.m_Device.ReadPosition(first, pos), 1);
    EXPECT_EQ(pos.AudioStatus, kAudioPaused);

    EXPECT_EQ(d.List().topLevelItemCount(), 0);
    EXPECT_EQ(d.Caption(), "Table Of Content");
    for (int id : {IDC_EDIT_START_MIN, IDC_EDIT_START_BLOCK, IDC_EDIT_END_SEC, IDC_EDIT_END_BLOCK})
        EXPECT_EQ(d.Text(id), "0") << id;
    EXPECT_EQ(d.Text(IDC_STATIC_TIME), "");
    for (int id : {IDC_BUTTON_EDIT_CD_INFO, IDC_BUTTON_SELECT_ALL, IDC_BUTTON_PLAY, IDC_BUTTON_RECORD})
        EXPECT_FALSE(d.Enabled(id)) << id;
    EXPECT_TRUE(d.Enabled(IDC_BUTTON_READ_TOC));

    // Nothing of the old disc plays any more; F2 reads the new one.
    const unsigned plays = d.drive->CommandCount(kPlayAudioMsf) + second->CommandCount(kPlayAudioMsf);
    for (int id : kFunctionKeys)
        v.OnCommand(id);
    EXPECT_EQ(d.drive->CommandCount(kPlayAudioMsf) + second->CommandCount(kPlayAudioMsf), plays);
    d.ReadToc();
    EXPECT_EQ(d.List().topLevelItemCount(), 2);
    v.OnCommand(IDC_BUTTON_PLAY);
    EXPECT_EQ(second->CommandCount(kPlayAudioMsf), 1u);
}

// A drive chosen from the Device menu's quick entries forgets the old
// disc as Select CD-ROM does; the drive already chosen keeps its list.
TEST(ViewCommands, QuickSelectOfAnotherDriveEmptiesTheList)
{
    DiscView d;
    d.Start(DiscOf("aaa", {0, 1500, 3000}, 4500));
    d.host.AddDrive(DiscOf("aa", {0, 6000}, 12000));
    CKalvoDoc& doc = *d.s.doc;
    doc.m_DeviceTable[0] = doc.m_SelectedDevice;
    doc.m_DeviceTable[1] = doc.m_SelectedDevice;
    doc.m_DeviceTable[1].m_Target = 1;
    doc.m_DeviceTable[1].m_DriveLetter = 'E';
    d.ReadToc();
    CKalvoView& v = d.View();

    v.OnCommand(ID_DEVICE_CDROM1);
    EXPECT_EQ(d.List().topLevelItemCount(), 3);
    EXPECT_TRUE(d.Enabled(IDC_BUTTON_RECORD));

    v.OnCommand(ID_DEVICE_CDROM1 + 1);
    EXPECT_EQ(doc.m_SelectedDevice.m_Target, 1);
    EXPECT_EQ(doc.m_SelectedIndex, 1);
    EXPECT_TRUE(Traced(v, "CD-ROM changed, please reread the TOC"));
    EXPECT_EQ(d.List().topLevelItemCount(), 0);
    EXPECT_EQ(d.Caption(), "Table Of Content");
    EXPECT_EQ(v.m_TocRead, 0);
    for (int id : {IDC_BUTTON_EDIT_CD_INFO, IDC_BUTTON_SELECT_ALL, IDC_BUTTON_PLAY, IDC_BUTTON_RECORD})
        EXPECT_FALSE(d.Enabled(id)) << id;
    d.ReadToc();
    EXPECT_EQ(d.List().topLevelItemCount(), 2);
}

TEST(ViewCommands, FunctionKeysCheckTheirOwnPreconditions)
{
    // Before any table of contents: nothing at all.
    DiscView d;
    d.Start(DiscOf("da", {0, 1500}, 3000));
    CKalvoView& v = d.View();
    const QString trace = v.m_strTrace.Text();
    for (int id : kFunctionKeys)
        EXPECT_TRUE(v.OnCommand(id)) << id;
    EXPECT_EQ(d.drive->CommandCount(kPlayAudioMsf), 0u);
    EXPECT_EQ(v.m_Playing, 0);
    EXPECT_EQ(v.m_strTrace.Text(), trace);
    EXPECT_TRUE(d.s.boxes.Boxes().empty());

    // On a data row the play keys play nothing.
    d.ReadToc();
    ASSERT_EQ(v.m_SelectedTrack, 1);
    d.Click(0);
    ASSERT_EQ(v.m_SelectedTrack, 0);
    for (int id : {IDC_BUTTON_PLAY, IDC_BUTTON_PLAY_START, IDC_BUTTON_PLAY_END, IDC_BUTTON_STOP_PAUSE})
        v.OnCommand(id);
    EXPECT_EQ(d.drive->CommandCount(kPlayAudioMsf), 0u);
    EXPECT_EQ(d.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");
}

TEST(ViewCommands, EditCdInfoOkPutsTheCurrentRowBackWithTheNewTitles)
{
    DiscView d;
    d.Start(DiscOf("aaa", {0, 1500, 3000}, 4500));
    d.ReadToc();
    CKalvoView& v = d.View();
    v.SetEditCDInfoRunner(&RunEditCDInfo);
    d.Click(2);
    ASSERT_EQ(v.m_SelectedTrack, 2);
    const QString id = v.m_Toc.MediaIdentity;

    {
        platform::ScopedModalHook hook([](QDialog& dlg) { return static_cast<CEditCDInfoDlg&>(dlg).result(); });
        v.OnCommand(IDC_BUTTON_EDIT_CD_INFO);   // Cancel
    }
    EXPECT_EQ(v.m_Toc.Artist, "Unknown Artist");
    EXPECT_EQ(v.m_SelectedTrack, 2);

    {
        platform::ScopedModalHook hook([](QDialog& dlg) {
            auto& e = static_cast<CEditCDInfoDlg&>(dlg);
            GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_ARTIST)->setText("The Band");
            GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_TITLE)->setText("The Disc");
            e.OnApply();
            e.OnOK();
            return e.result();
        });
        v.OnCommand(IDC_BUTTON_EDIT_CD_INFO);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(v.m_SelectedTrack, 2);
    EXPECT_EQ(d.SelectedRows(), std::vector<int>{2});
    EXPECT_EQ(d.List().currentItem(), d.List().topLevelItem(2));
    EXPECT_EQ(d.Caption(), "Media Identity: " + id + ", The Band, The Disc; Choosen Track: 03 of 03");
    EXPECT_EQ(v.m_RecordEnd.GetFrames(), 1500);

    // Without a runner (a view outside the program) the button does nothing.
    v.SetEditCDInfoRunner({});
    EXPECT_TRUE(v.OnCommand(IDC_BUTTON_EDIT_CD_INFO));
}

// A row the view makes current itself (Edit CD-Info's OK, F5 Next) is
// selected across all its columns, as a click selects it, and it stays the
// current track, the first row too.
TEST(ViewCommands, RowsMadeCurrentByTheViewAreWholeSelectedTracks)
{
    DiscView d;
    d.Start(DiscOf("aaa", {0, 1500, 3000}, 4500));
    d.ReadToc();
    CKalvoView& v = d.View();
    v.SetEditCDInfoRunner(&RunEditCDInfo);
    const auto wholeRow = [&](int row) {
        for (int c = 0; c < d.List().columnCount(); ++c)
            if (!d.List().selectionModel()->isSelected(d.List().model()->index(row, c)))
                return false;
        return true;
    };
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        d.Click(row);
        {
            platform::ScopedModalHook hook([](QDialog& dlg) {
                auto& e = static_cast<CEditCDInfoDlg&>(dlg);
                e.OnOK();
                return e.result();
            });
            v.OnCommand(IDC_BUTTON_EDIT_CD_INFO);
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(v.m_SelectedTrack, row);
        EXPECT_EQ(d.SelectedRows(), std::vector<int>{row});
        EXPECT_TRUE(wholeRow(row));
        EXPECT_TRUE(d.Enabled(IDC_BUTTON_RECORD));
        EXPECT_EQ(v.m_RecordEnd.GetFrames(), 1500);
    }
    d.Click(0);
    v.OnCommand(IDC_BUTTON_NEXT);
    QCoreApplication::processEvents();
    EXPECT_EQ(v.m_SelectedTrack, 1);
    EXPECT_EQ(d.SelectedRows(), std::vector<int>{1});
    EXPECT_TRUE(wholeRow(1));
    v.SetEditCDInfoRunner({});
}

// The first row is the one the refilled list makes current by itself; it
// must still come back selected, with its selection and the new titles.
TEST(ViewCommands, EditCdInfoOkOnTheFirstRowWhilePlayingKeepsItCurrent)
{
    DiscView d;
    d.Start(DiscOf("aaa", {0, 1500, 3000}, 4500));
    d.ReadToc();
    CKalvoView& v = d.View();
    v.SetEditCDInfoRunner(&RunEditCDInfo);
    ASSERT_EQ(v.m_SelectedTrack, 0);
    v.OnCommand(IDC_BUTTON_PLAY);
    const QString id = v.m_Toc.MediaIdentity;
    {
        platform::ScopedModalHook hook([](QDialog& dlg) {
            auto& e = static_cast<CEditCDInfoDlg&>(dlg);
            GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_ARTIST)->setText("The Band");
            e.OnOK();
            return e.result();
        });
        v.OnCommand(IDC_BUTTON_EDIT_CD_INFO);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(v.m_SelectedTrack, 0);
    EXPECT_EQ(d.SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(d.List().currentItem(), d.List().topLevelItem(0));
    EXPECT_EQ(d.Caption(), "Media Identity: " + id + ", The Band, Unknown Title; Choosen Track: 01 of 03");
    EXPECT_EQ(v.m_RecordEnd.GetFrames(), 1500);
    EXPECT_TRUE(d.Enabled(IDC_BUTTON_PLAY));
    EXPECT_EQ(v.m_Playing, 0);
}

TEST(ViewCommands, SpecialRecordWritesItsState)
{
    DiscView d;
    d.Start(DiscOf("a", {0}, 1500));
    auto* check = GetDlgItemAs<QAbstractButton>(&d.View(), IDC_CHECK_SPECIAL_RECORD);
    ASSERT_NE(check, nullptr);
    EXPECT_FALSE(check->isVisible());
    check->click();
    EXPECT_EQ(settings::SpecialRecord.Read(), 1);
    check->click();
    EXPECT_EQ(settings::SpecialRecord.Read(), 0);
}
