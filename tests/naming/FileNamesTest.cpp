// Names of recorded files: the pattern codes, the three modes, the proposal,
// the paths of several tracks, titles that try to leave the folder, and
// names that repeat within one recording.
#include "naming/FileNames.h"
#include "naming/FilenameCompiler.h"
#include "naming/RepeatedNames.h"
#include "scsi/Toc.h"
#include "settings/SettingsTable.h"
#include "common/TempProfile.h"

#include <gtest/gtest.h>

using namespace naming;

namespace {

QString Compose(const QString& pattern)
{
    CFilenameCompiler c;
    c.LoadFromSettings();
    c.SetPattern(pattern);
    c.SetTrackInfo("CDTitle", "CDArtist", "SongTitle", 7);
    QString name = "junk";
    c.Compose(name);
    return name;
}

} // namespace

TEST(FilenameCompiler, ExpandsEveryCodeAndSkipsTheRest)
{
    TempProfile profile;
    struct Case {
        const char* pattern;
        const char* name;
    } cases[] = {
        {"%c", "CDTitle"}, {"%a", "CDArtist"}, {"%t", "SongTitle"}, {"%n", "07"},   {"%s", " "},
        {"%h", "-"},       {"%0", "KALVO"},    {"%1", "BRELLWICK"}, {"%2", "HAL"}, {"%3", "42"},
        {"%a%s%h%s%t", "CDArtist - SongTitle"},
        {"%0%n%", "KALVO07"},  // odd length: the last "%" is no item
        {"%x%0", "KALVO"},     // x is no code
        {"ab", ""},            // only the code character is looked at
        {"a0", "KALVO"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Compose(c.pattern), QString::fromUtf8(c.name)) << c.pattern;
}

TEST(FilenameCompiler, SampleValuesPreviewAsKalvo01)
{
    TempProfile profile;
    CFilenameCompiler c;
    c.LoadFromSettings();
    QString name;
    c.Compose(name);
    EXPECT_EQ(name, "KALVO01");
}

TEST(FileNames, TrackNameInTheThreeModes)
{
    TempProfile profile;
    settings::CompiledSaveName1.Write("%a%s%h%s%t");
    struct Case {
        int mode;
        int index;
        const char* title;
        const char* name;
    } cases[] = {
        {1, 2, "Whatever", "KALVO03"},
        {1, 99, "x", "KALVO100"},
        {0, 2, "Title 03", "KALVO03"},
        {0, 4, "Titel 5", "KALVO05"},
        {0, 0, "Title", "KALVO01"},
        {0, 0, "Titles of Love", "KALVO01"},
        {0, 0, "", "KALVO01"},
        {0, 2, "Blue: Part 1?", "Blue_ Part 1_"},
        {0, 0, "a.b", "a.b"},
        {2, 0, "SongTitle", "CDArtist - SongTitle"},
        {7, 0, "SongTitle", "CDArtist - SongTitle"},   // any other mode compiles
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildTrackName(c.mode, "KALVO", c.index, "CDTitle", "CDArtist", QString::fromUtf8(c.title)),
                  QString::fromUtf8(c.name))
            << c.mode << " " << c.title;
}

TEST(FileNames, TitlesNeverLeaveTheFolder)
{
    TempProfile profile;
    struct Case {
        const char* title;
        const char* name;
    } cases[] = {
        {"../../etc/passwd", "_.._etc_passwd"},
        {"a/b\\c", "a_b_c"},
        {"..", "KALVO04"},
        {".", "KALVO04"},
        // never a hidden file
        {"...And Justice for All", "And Justice for All"},
        {".hidden", "hidden"},
        {"....", "KALVO04"},
        {"Op. 2.", "Op. 2."},
        {"*<>|\"", "_____"},
        {"line\nbreak", "line_break"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BuildTrackName(0, "KALVO", 3, "", "", QString::fromUtf8(c.title)), QString::fromUtf8(c.name))
            << c.title;
    // A pattern that expands to nothing or to ".." in the compiled mode.
    settings::CompiledSaveName1.Write("%c");
    EXPECT_EQ(BuildTrackName(2, "KALVO", 3, "", "", ""), "KALVO04");
    EXPECT_EQ(BuildTrackName(2, "KALVO", 3, "..", "", ""), "KALVO04");
}

TEST(FileNames, LongNamesAreCutAtACharacterBoundary)
{
    TempProfile profile;
    const QString ascii(300, QLatin1Char('a'));
    EXPECT_EQ(BuildTrackName(0, "KALVO", 0, "", "", ascii).toUtf8().size(), kMaxStemBytes);
    // "ä" is two bytes: 251 bytes would split the 126th, so 125 remain.
    const QString umlauts(300, QChar(0x00E4));
    const QString cut = BuildTrackName(0, "KALVO", 0, "", "", umlauts);
    EXPECT_EQ(cut, QString(125, QChar(0x00E4)));
    // A four-byte character is never split into a lone surrogate.
    const QString emoji = QString(250, QLatin1Char('x')) + QString::fromUtf8("\xF0\x9F\x8E\xB5");
    EXPECT_EQ(BuildTrackName(0, "KALVO", 0, "", "", emoji), QString(250, QLatin1Char('x')));
    EXPECT_EQ(BuildTrackName(0, "KALVO", 0, "", "", QString::fromUtf8("Über – Straße")),
              QString::fromUtf8("Über – Straße"));
}

TEST(FileNames, ProposalAndPathsOfSeveralTracks)
{
    TempProfile profile;
    TOCInfo toc;
    toc.Entries[1].Title = "Blue: Part 1?";
    EXPECT_EQ(BuildProposal(0, "/music/", "KALVO", toc, 1, false), "/music/Blue_ Part 1_");
    EXPECT_EQ(BuildProposal(1, "/music/", "KALVO", toc, 1, false), "/music/KALVO02");
    EXPECT_EQ(BuildProposal(0, "/music/", "KALVO", toc, 1, true), "/music/KALVO");
    EXPECT_EQ(BuildProposal(2, "/music/", "KALVO", toc, 1, true), "/music/KALVO");
    // No separator is inserted.
    EXPECT_EQ(BuildProposal(1, "/home/me/Music", "KALVO", toc, 0, false), "/home/me/MusicKALVO01");

    EXPECT_EQ(FolderOfChosenPath("/m/Music/KALVO.wav"), "/m/Music/");
    EXPECT_EQ(FolderOfChosenPath("KALVO.wav"), "");
    EXPECT_EQ(BuildTrackPath("/m/Music/", BuildTrackName(1, "KALVO", 1, toc)), "/m/Music/KALVO02.wav");
    EXPECT_EQ(BuildTrackPath("/m/", ""), "/m/.wav");
    EXPECT_EQ(BuildTrackPath(QString(5000, QLatin1Char('d')) + "/", "x"), QString());
}

TEST(RepeatedNames, LaterRepeatsAreNumberedAndNeverMeetAnother)
{
    struct Case {
        std::vector<QString> names, numbered;
    };
    const QString longName(kMaxStemBytes, QLatin1Char('x'));
    const Case cases[] = {
        {{"Allegro", "Adagio", "Allegro", "Allegro"}, {"Allegro", "Adagio", "Allegro (2)", "Allegro (3)"}},
        // a title that is itself a numbered name keeps it; the repeat goes on to the next number
        {{"A", "A (2)", "A"}, {"A", "A (2)", "A (3)"}},
        {{"A", "A", "A (2)"}, {"A", "A (3)", "A (2)"}},
        // a name at the file system's limit makes room for its number
        {{longName, longName}, {longName, QString(kMaxStemBytes - 4, QLatin1Char('x')) + " (2)"}},
        {{"a", "b"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<QString> names = c.names;
        NumberRepeatedNames(names);
        EXPECT_EQ(names, c.numbered) << c.names.front().left(20).toStdString();
    }
}
