// MusicBrainz titles in the window: for a disc cdplayer.ini does not know,
// the answer fills the list after F2 without holding it up; of several
// releases the window asks which; Edit CD-Info opens with them and keeps
// them; the tags of a recording get the release's fields.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QListWidget>

#include "common/AccurateRipFile.h"
#include "common/LoopbackHttpServer.h"
#include "common/MusicBrainzAnswer.h"
#include "discinfo/ChooseReleaseDlg.h"
#include "app/EditCDInfoCommand.h"
#include "discinfo/EditCDInfoDlg.h"
#include "lookup/DiscIds.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "view/DiscViewFixture.h"

namespace {

QStringList Rows(QTreeWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows << list.topLevelItem(i)->text(0);
    return rows;
}

const MbTestRelease kAlbum{"rel-1", "Blue", "Mira", "1999", "FI", "", {{"Aamu", "", "FIA019900001"}, {"Ilta", "Mira & Oskari", ""}, {"Yö", "", ""}}};

class MusicBrainzTitlesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        d.Start(aspi::MakeGeneratedDisc(3, 150));
        settings::MusicBrainzUrl.Write(server.Url());
        const QString id = lookup::ComputeLookupIds({{0, true}, {150, true}, {300, true}}, 450).MusicBrainzId;
        discId = id;
        path = "/ws/2/discid/" + id.toUtf8() + "?inc=artist-credits+recordings+isrcs&fmt=json";
    }
    // F2, then the events until the trace holds line (or 3 s).
    bool ReadTocUntil(const char* line)
    {
        d.ReadToc();
        return Until(line);
    }
    bool Until(const char* line)
    {
        const QDeadlineTimer deadline(6000);
        while (!d.View().m_strTrace.Text().contains(line) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return d.View().m_strTrace.Text().contains(line);
    }

    ScopedOnlineLookups online{3000};
    CLoopbackHttpServer server;
    DiscView d;
    QString discId;
    QByteArray path;
};

TEST_F(MusicBrainzTitlesTest, OneReleaseFillsTheListAndEditCdInfoKeepsIt)
{
    server.Set(path, {200, MbAnswer(discId, {kAlbum})});
    ASSERT_TRUE(ReadTocUntil("Titles from MusicBrainz\n"));
    CKalvoView& v = d.View();
    EXPECT_TRUE(v.m_strTrace.Text().contains("Titles from MusicBrainz\n")) << v.m_strTrace.Text().toStdString();
    EXPECT_EQ(Rows(d.List()), (QStringList{"01 - Aamu", "02 - Ilta", "03 - Yö"}));
    EXPECT_TRUE(d.Caption().contains(", Mira, Blue;")) << d.Caption().toStdString();
    EXPECT_FALSE(QFile::exists(platform::CdPlayerIniPath())) << "a lookup alone writes nothing";

    const output::Mp3Tags tags = v.TagsFor(1);
    EXPECT_EQ(tags.Artist, "Mira & Oskari");
    EXPECT_EQ(tags.AlbumArtist, "Mira");
    EXPECT_EQ(tags.Date, "1999");
    EXPECT_EQ(tags.MbRecordingId, "recording-rel-1-2");
    EXPECT_EQ(v.TagsFor(0).Isrc, "FIA019900001");

    QString shown;
    {
        platform::ScopedModalHook hook([&](QDialog& dlg) {
            auto& e = static_cast<CEditCDInfoDlg&>(dlg);
            shown = e.m_Toc.Artist + " / " + e.m_Toc.Title + " / " + e.m_Toc.Entries[2].Title;
            e.OnOK();
            return e.result();
        });
        ASSERT_EQ(RunEditCDInfo(&v), QDialog::Accepted);
    }
    EXPECT_EQ(shown, "Mira / Blue / Yö");
    ASSERT_TRUE(ReadTocUntil("Titles from cdplayer.ini\n"));
    EXPECT_EQ(Rows(d.List()), (QStringList{"01 - Aamu", "02 - Ilta", "03 - Yö"}));
    EXPECT_EQ(server.Requests().size(), 1u) << "the next F2 needs no lookup";
}

TEST_F(MusicBrainzTitlesTest, OfSeveralReleasesTheWindowAsks)
{
    MbTestRelease other = kAlbum;
    other.id = "rel-2";
    other.title = "Blue (Remaster)";
    other.date = "2019-03-01";
    other.tracks[0].title = "Aamu (2019)";
    server.Set(path, {200, MbAnswer(discId, {kAlbum, other})});
    QStringList offered;
    platform::ScopedModalHook hook([&](QDialog& dlg) {
        auto* choice = dynamic_cast<CChooseReleaseDlg*>(&dlg);
        if (!choice)
            return int(QDialog::Rejected);
        for (int i = 0; i < choice->m_lstReleases->count(); ++i)
            offered << choice->m_lstReleases->item(i)->text();
        choice->m_lstReleases->setCurrentRow(1);
        choice->OnOK();
        return choice->result();
    });
    ASSERT_TRUE(ReadTocUntil("Titles from MusicBrainz\n"));
    EXPECT_EQ(offered, (QStringList{"Mira / Blue, 1999, FI, 1 disc", "Mira / Blue (Remaster), 2019-03-01, FI, 1 disc"}));
    EXPECT_EQ(Rows(d.List()), (QStringList{"01 - Aamu (2019)", "02 - Ilta", "03 - Yö"}));
    EXPECT_EQ(d.View().TagsFor(0).MbReleaseId, "rel-2");
}

TEST_F(MusicBrainzTitlesTest, NoReleaseOrNoAnswerSaysWhyAndKeepsTheList)
{
    server.Set(path, {404, "{}"});
    ASSERT_TRUE(ReadTocUntil("MusicBrainz: no release of this disc\n"));
    EXPECT_EQ(Rows(d.List()), (QStringList{"01 - Title 01", "02 - Title 02", "03 - Title 03"}));

    // a silent server: F2 returns at once, the time-out's line comes later
    server.Set(path, {200, "", CLoopbackHttpServer::Kind::Silent});
    lookup::SetLookupTimeoutMs(1000);
    QElapsedTimer f2;
    f2.start();
    d.ReadToc();
    EXPECT_LT(f2.elapsed(), 500);
    EXPECT_EQ(Rows(d.List()), (QStringList{"01 - Title 01", "02 - Title 02", "03 - Title 03"}));
    EXPECT_TRUE(Until("MusicBrainz: not reached (no answer in 1 s)\n")) << d.View().m_strTrace.Text().toStdString();
}

} // namespace
