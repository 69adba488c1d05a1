// Titles from the disc: a cue sheet's TITLE and PERFORMER lines travel as
// CD-Text through the virtual drive into the list and the caption when
// cdplayer.ini knows nothing of the disc; Edit CD-Info starts from them and
// stores them; a section in cdplayer.ini wins.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QTemporaryDir>

#include "app/EditCDInfoCommand.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/TitledCue.h"
#include "discinfo/DiscInfo.h"
#include "discinfo/EditCDInfoDlg.h"
#include "platform/Dialogs.h"
#include "platform/Paths.h"
#include "platform/PrivateProfile.h"
#include "view/DiscViewFixture.h"

namespace {

QStringList Rows(QTreeWidget& list)
{
    QStringList rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        rows << list.topLevelItem(i)->text(0);
    return rows;
}

QByteArray Db()
{
    QFile f(platform::CdPlayerIniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(CdTextTitles, CueSheetTitlesShowWithoutDatabaseThenTheDatabaseWins)
{
    QTemporaryDir folder;
    std::string error;
    aspi::DiscPtr disc = aspi::LoadCueSheet(WriteTitledCue(folder.path()).toStdString(), &error);
    ASSERT_TRUE(disc) << error;

    DiscView d;
    d.Start(disc);
    ASSERT_FALSE(QFile::exists(platform::CdPlayerIniPath()));
    d.ReadToc();
    CKalvoView& v = d.View();
    const QString id = v.m_Toc.MediaIdentity;
    ASSERT_NE(id, "unknown");
    EXPECT_EQ(Rows(d.List()), (QStringList{"01 - Première", "02 - Title 02", "03 - Déjà Vu"}));
    EXPECT_EQ(d.Caption(), "Media Identity: " + id + ", Café Ensemble, Café Déjà Vu; Choosen Track: 01 of 03");
    EXPECT_TRUE(v.m_strTrace.Text().contains("Titles from the disc's CD-Text\nRead TOC\n"));
    EXPECT_TRUE(d.Enabled(IDC_BUTTON_EDIT_CD_INFO));
    EXPECT_TRUE(d.s.boxes.Boxes().empty());
    EXPECT_FALSE(QFile::exists(platform::CdPlayerIniPath())) << "reading titles writes nothing";

    // Edit CD-Info opens with them; OK stores them as typed titles are stored.
    QString shownArtist;
    platform::ScopedModalHook hook([&](QDialog& dlg) {
        auto& e = static_cast<CEditCDInfoDlg&>(dlg);
        shownArtist = e.m_Toc.Artist;
        e.OnOK();
        return e.result();
    });
    ASSERT_EQ(RunEditCDInfo(&v), QDialog::Accepted);
    EXPECT_EQ(shownArtist, "Café Ensemble");
    EXPECT_EQ(QString::fromUtf8(Db()), "[" + id +
                                           "]\nnumtracks=3\nartist=Café Ensemble\ntitle=Café Déjà Vu\n"
                                           "0=Première\n1=Title 02\n2=Déjà Vu\n");

    // A section of the disc's own, even one with only the artist, wins as a whole.
    ASSERT_TRUE(QFile::remove(platform::CdPlayerIniPath()));
    ASSERT_TRUE(platform::WritePrivateProfileString(id, "artist", "東京 Trio", kCdPlayerIni));
    d.ReadToc();
    EXPECT_EQ(Rows(d.List()), (QStringList{"01 - Title 01", "02 - Title 02", "03 - Title 03"}));
    EXPECT_EQ(d.Caption(), "Media Identity: " + id + ", 東京 Trio, Unknown Title; Choosen Track: 01 of 03");
    EXPECT_TRUE(v.m_strTrace.Text().startsWith("Select track# 01 -> Update Data\nTitles from cdplayer.ini\nRead TOC\n"))
        << v.m_strTrace.Text().left(200).toStdString();
}

// A disc without CD-Text keeps the program's own titles, without a box.
TEST(CdTextTitles, NoCdTextKeepsTheDefaults)
{
    DiscView d;
    d.Start(DiscOf("aa", {0, 300}, 600));
    d.ReadToc();
    EXPECT_EQ(Rows(d.List()), (QStringList{"01 - Title 01", "02 - Title 02"}));
    EXPECT_TRUE(d.Caption().contains(", Unknown Artist, Unknown Title; "));
    EXPECT_TRUE(d.View().m_strTrace.Text().contains("No titles known for this disc\nRead TOC\n"));
    EXPECT_TRUE(d.s.boxes.Boxes().empty());
}
