// The Edit CD-Info dialog: rows, the editable entries, Apply's cursor, the
// checks of OK, Cancel's question, and the titles stored in cdplayer.ini
// that the next lookup finds; the view's command around it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "app/EditCDInfoCommand.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "discinfo/DiscInfo.h"
#include "discinfo/EditCDInfoDlg.h"
#include "discinfo/resource_discinfo.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "resources/DlgItem.h"
#include "view/ViewFixture.h"

namespace {

// 'a' audio, 'd' data; 'w' at the end adds the Whole CD entry.
TOCInfo Disc(const char* kinds, const char* identity = "1A2B")
{
    TOCInfo toc;
    toc.Clear();
    const int n = int(strlen(kinds));
    toc.Last = uint8_t(n - 1);
    for (int i = 0; i < n; ++i) {
        TOCEntry& e = toc.Entries[i];
        e.Number = kinds[i] == 'w' ? kWholeCdNumber : uint8_t(i);
        e.Audio = kinds[i] != 'd';
        e.Title = kinds[i] == 'd' ? "Data track" : kinds[i] == 'w' ? "Whole CD" : QString::asprintf("Title %02d", i + 1);
    }
    toc.MediaIdentity = identity;
    return toc;
}

QByteArray Db()
{
    QFile f(platform::CdPlayerIniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Dlg {
    CEditCDInfoDlg dlg;
    explicit Dlg(const TOCInfo& toc)
    {
        dlg.m_Toc = toc;
        dlg.OnInitDialog();
    }
    QLineEdit* Edit(int id) { return GetDlgItemAs<QLineEdit>(&dlg, id); }
    QWidget* Item(int id) { return GetDlgItem(&dlg, id); }
    void Row(int r) { dlg.m_lstTracks->setCurrentItem(dlg.m_lstTracks->topLevelItem(r)); }
    int Selected()
    {
        const auto sel = dlg.m_lstTracks->selectedItems();
        return sel.isEmpty() ? -1 : dlg.m_lstTracks->indexOfTopLevelItem(sel.front());
    }
    void Apply() { GetDlgItemAs<QPushButton>(&dlg, IDC_CDINFO_APPLY)->click(); }
    QString Label() { return GetDlgItemAs<QLabel>(&dlg, IDC_CDINFO_TRACK_LABEL)->text(); }
};

TEST(EditCDInfoDlg, OpensWithTheDiscAndItsRows)
{
    TempProfile profile;
    TOCInfo toc = Disc("adaw");
    toc.Artist = "";
    toc.Title = "Disc";
    Dlg d(toc);
    EXPECT_EQ(d.dlg.windowTitle(), "KALVO: Edit CD-Info");
    EXPECT_EQ(d.dlg.m_lstTracks->headerItem()->text(0), "Title of Song");
    EXPECT_EQ(d.dlg.m_lstTracks->columnWidth(0), 300);
    EXPECT_EQ(d.dlg.m_Count, 4);
    EXPECT_EQ(d.Edit(IDC_CDINFO_IDENTITY)->text(), "1A2B");
    EXPECT_TRUE(d.Edit(IDC_CDINFO_IDENTITY)->isReadOnly());
    EXPECT_EQ(d.Edit(IDC_CDINFO_ARTIST)->text(), "Unknown Artist");
    EXPECT_EQ(d.Edit(IDC_CDINFO_TITLE)->text(), "Disc");
    EXPECT_EQ(d.Edit(IDC_CDINFO_TRACK_TITLE)->text(), "Title 01");
    EXPECT_EQ(d.Label(), "Track 01:");
    EXPECT_EQ(d.Selected(), 0);

    // The data row and the Whole CD row can be chosen, not edited.
    const struct {
        int row;
        const char* text;
        bool editable;
    } rows[] = {{1, "Data track", false}, {3, "Whole CD", false}, {2, "Title 03", true}};
    for (const auto& r : rows) {
        d.Row(r.row);
        EXPECT_EQ(d.dlg.m_lstTracks->topLevelItem(r.row)->text(0), r.text);
        EXPECT_EQ(d.Edit(IDC_CDINFO_TRACK_TITLE)->text(), r.text);
        EXPECT_EQ(d.Edit(IDC_CDINFO_TRACK_TITLE)->isEnabled(), r.editable) << r.text;
        EXPECT_EQ(d.Item(IDC_CDINFO_APPLY)->isEnabled(), r.editable) << r.text;
        EXPECT_EQ(d.Label(), QString::asprintf("Track %02d:", r.row + 1));
    }
}

TEST(EditCDInfoDlg, ApplyStoresTheTitleAndStopsBeforeTheLastRow)
{
    TempProfile profile;
    for (const char* kinds : {"aaaw", "aaa"}) {
        SCOPED_TRACE(kinds);
        Dlg d(Disc(kinds));
        d.Edit(IDC_CDINFO_TRACK_TITLE)->setText("First");
        d.Apply();
        EXPECT_EQ(d.dlg.m_Toc.Entries[0].Title, "First");
        EXPECT_EQ(d.dlg.m_lstTracks->topLevelItem(0)->text(0), "First");
        EXPECT_EQ(d.dlg.m_Current, 1);
        EXPECT_EQ(d.Selected(), 1);
        d.Edit(IDC_CDINFO_TRACK_TITLE)->setText("Second");
        d.Apply();
        // With a Whole CD row, row 2 is the last track; without it, row 2
        // is the last row: neither is reached by Apply on row 1.
        EXPECT_EQ(d.dlg.m_Current, std::string(kinds) == "aaaw" ? 2 : 1);
        d.Apply();
        EXPECT_LT(d.dlg.m_Current, int(d.dlg.m_Toc.Last));
        EXPECT_EQ(d.dlg.m_Changed, 1);
    }
}

TEST(EditCDInfoDlg, ChoosingAnotherRowDropsWhatWasNotApplied)
{
    TempProfile profile;
    TOCInfo toc = Disc("aa");
    toc.Artist = "Band";
    Dlg d(toc);
    d.Edit(IDC_CDINFO_ARTIST)->setText("Other band");
    d.Edit(IDC_CDINFO_TRACK_TITLE)->setText("Typed");
    d.Row(1);
    EXPECT_EQ(d.Edit(IDC_CDINFO_ARTIST)->text(), "Band");
    d.Row(0);
    EXPECT_EQ(d.Edit(IDC_CDINFO_TRACK_TITLE)->text(), "Title 01");
}

TEST(EditCDInfoDlg, LongTitlesAreCutAt49Characters)
{
    TempProfile profile;
    Dlg d(Disc("a"));
    const QString sixty(60, 'x');
    for (int id : {IDC_CDINFO_ARTIST, IDC_CDINFO_TITLE, IDC_CDINFO_TRACK_TITLE}) {
        d.Edit(id)->setText(sixty);
        EXPECT_EQ(d.Edit(id)->text().size(), 49) << id;
    }
    d.Apply();
    EXPECT_EQ(d.dlg.m_Toc.Entries[0].Title, QString(49, 'x'));
}

TEST(EditCDInfoDlg, OkChecksArtistTitleAndEveryRowBeforeStoring)
{
    TempProfile profile;
    TOCInfo toc = Disc("aaa");
    toc.Artist = "Band";
    toc.Title = "Disc";
    toc.Entries[2].Title.clear();   // an empty value in the database
    RecordedBoxes boxes;
    Dlg d(toc);
    d.dlg.show();

    d.Edit(IDC_CDINFO_ARTIST)->clear();
    d.dlg.OnOK();
    d.Edit(IDC_CDINFO_ARTIST)->setText("Band");
    d.Edit(IDC_CDINFO_TITLE)->clear();
    d.dlg.OnOK();
    EXPECT_EQ(d.dlg.focusWidget(), d.Edit(IDC_CDINFO_TITLE));
    d.Edit(IDC_CDINFO_TITLE)->setText("   ");   // blanks are a title
    d.dlg.OnOK();
    EXPECT_EQ(d.dlg.m_Current, 2);
    EXPECT_EQ(d.Selected(), 2);
    EXPECT_EQ(d.dlg.focusWidget(), d.Edit(IDC_CDINFO_TRACK_TITLE));
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please fill in the ARTIST");
    EXPECT_EQ(boxes.Boxes()[1].text, "Please fill in the CD-TITLE");
    EXPECT_EQ(boxes.Boxes()[2].text, "Please fill in the songtitle # 3");
    EXPECT_EQ(boxes.Boxes()[2].caption, "KALVO");
    EXPECT_NE(d.dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(Db().isEmpty());

    d.Edit(IDC_CDINFO_TRACK_TITLE)->setText("Third");
    d.Apply();
    d.dlg.OnOK();
    EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Db(), QByteArray("[1A2B]\nnumtracks=3\nartist=Band\ntitle=   \n0=Title 01\n1=Title 02\n2=Third\n"));
}

TEST(EditCDInfoDlg, CancelAsksOnlyAfterApplyAndStoresNothing)
{
    TempProfile profile;
    RecordedBoxes boxes;
    {
        Dlg d(Disc("aa"));
        d.Edit(IDC_CDINFO_TRACK_TITLE)->setText("Typed");   // no Apply: no question
        d.dlg.OnCancel();
        EXPECT_TRUE(boxes.Boxes().empty());
        EXPECT_EQ(d.dlg.result(), QDialog::Rejected);
    }
    Dlg d(Disc("aa"));
    d.Apply();
    boxes.Answer(platform::IDCANCEL);
    d.dlg.show();
    d.dlg.OnCancel();
    EXPECT_TRUE(d.dlg.isVisible());   // stays open
    d.dlg.OnCancel();                  // OK on the question
    EXPECT_FALSE(d.dlg.isVisible());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Do you want exit and loose the changed data?");
    EXPECT_EQ(boxes.Boxes()[0].style & platform::MB_TYPEMASK, platform::MB_OKCANCEL);
    EXPECT_TRUE(Db().isEmpty());
}

TEST(EditCDInfoCommand, TitlesTypedReachTheViewTheDatabaseAndTheNextLookup)
{
    StartedView s;
    s.Start();
    s.view->m_Toc = Disc("ada", "3039");
    s.view->m_SelectedTrack = 2;

    platform::ScopedModalHook hook([](QDialog& dlg) {
        auto& d = static_cast<CEditCDInfoDlg&>(dlg);
        GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_ARTIST)->setText("The Band");
        GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_TITLE)->setText("The Disc");
        GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_TRACK_TITLE)->setText("Opening");
        d.OnApply();   // on to the data row
        d.m_lstTracks->setCurrentItem(d.m_lstTracks->topLevelItem(2));
        GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_TRACK_TITLE)->setText("Closing");
        d.OnApply();
        d.OnOK();
        return d.result();
    });
    int row = -1;
    EXPECT_EQ(RunEditCDInfo(s.view.get(), &row), QDialog::Accepted);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(s.view->m_SelectedTrack, -1);
    EXPECT_EQ(s.view->m_Toc.Artist, "The Band");
    EXPECT_EQ(s.view->m_Toc.Entries[2].Title, "Closing");
    EXPECT_EQ(Db(), QByteArray("[3039]\nnumtracks=3\nartist=The Band\ntitle=The Disc\n0=Opening\n2=Closing\n"));

    // A restart reads the same titles back for the same disc.
    s.Restart();
    TOCInfo again = Disc("ada", "3039");
    LookupDiscInfo(again);
    EXPECT_EQ(again.Artist, "The Band");
    EXPECT_EQ(again.Title, "The Disc");
    EXPECT_EQ(again.Entries[0].Title, "Opening");
    EXPECT_EQ(again.Entries[2].Title, "Closing");
}

TEST(EditCDInfoCommand, WithoutIdentityOnlyTheMessage)
{
    StartedView s;
    s.Start();
    s.view->m_Toc = Disc("aa", kUnknownIdentity);
    int dialogs = 0;
    platform::ScopedModalHook hook([&](QDialog&) {
        ++dialogs;
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(RunEditCDInfo(s.view.get()), QDialog::Rejected);
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(s.boxes.Boxes().size(), 1u);
    EXPECT_EQ(s.boxes.Boxes()[0].text, "No Media-ID found, can't edit CD-Info!");
    EXPECT_EQ(s.boxes.Boxes()[0].caption, "KALVO");
}

TEST(EditCDInfoDlg, Picture)
{
    TempProfile profile;
    TOCInfo toc = Disc("aaaadw");
    toc.Artist = "An Artist With A Fairly Long Name";
    toc.Title = "A Disc Title That Takes Some Room Too";
    Dlg d(toc);
    d.dlg.adjustSize();
    d.dlg.show();
    QApplication::processEvents();
    for (QLabel* l : d.dlg.findChildren<QLabel*>())
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    for (QPushButton* b : d.dlg.findChildren<QPushButton*>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    for (QLineEdit* e : d.dlg.findChildren<QLineEdit*>())
        EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text()) + 8) << e->text().toStdString();
    const QImage image = d.dlg.grab().toImage();
    ASSERT_FALSE(image.isNull());
    const QByteArray dir = qgetenv("KALVO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(dir) + "/dialog107.png"));
    }
    d.dlg.hide();
}

} // namespace
