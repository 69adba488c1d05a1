// kalvo-rip as a user runs it: on images written like kalvo-mkdisc writes
// them, compared byte for byte with the image and with the loop run in the
// program; bad input gives one line, a non-zero exit and no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "../extraction/ExtractionFixture.h"
#include "common/TitledCue.h"
#include "discinfo/DiscInfo.h"
#include "extraction/RipLog.h"
#include "platform/DriveMap.h"
#include "platform/Mci.h"
#include "naming/FileNames.h"
#include "settings/SettingsTable.h"

namespace {

struct RipRun {
    int exitCode = -1;
    QString out, err;
};

class KalvoRipTest : public ExtractionTest {
protected:
    void SetUp() override
    {
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
        settings::WriteLogAndCue.Write(0);   // the log and cue sheet have a test of their own
        image = aspi::MakeGeneratedDisc(3, 150);
        cue = dir.filePath("disc.cue");
        std::string error;
        ASSERT_EQ(aspi::WriteCueSheet(*image, cue.toStdString(), &error), 0) << error;
        out = dir.filePath("out");
        QDir().mkpath(out);
    }
    RipRun Rip(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", profile.Path());   // the test's own profile
        p.setProcessEnvironment(env);
        p.start(KALVO_RIP, args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QStringList OutFiles() const { return QDir(out).entryList(QDir::Files); }
    static QByteArray ReadAll(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    aspi::DiscPtr image;
    QString cue;
    QString out;
};

} // namespace

TEST_F(KalvoRipTest, WritesTheImageBytesUnderTheProgramsNames)
{
    const RipRun run = Rip({"--image", cue, "--tracks", "1,3", "--mode", "wav", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("  03  00:04.00  00:02.00  audio  Title 03")) << run.out.toStdString();
    EXPECT_EQ(OutFiles(), (QStringList{"KALVO01.wav", "KALVO03.wav"}));

    // The same tracks through the loop in this process, named by the same rules.
    Install(image);
    for (int track : {1, 3}) {
        SCOPED_TRACE(track);
        const QString name = naming::BuildTrackName(0, "KALVO", track - 1, toc);
        const QString gui = Path(qPrintable("gui-" + name + ".wav"));
        ASSERT_EQ(Record(gui, 0, 150, static_cast<uint8_t>(track)), 0);
        const QString rip = out + "/" + name + ".wav";
        EXPECT_EQ(WavData(rip), ImageBytes(track, 0, 150));
        QFile a(gui), b(rip);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        // The information list holds the recording date; everything before it is equal.
        EXPECT_EQ(a.read(46 + 150 * 2352), b.read(46 + 150 * 2352));
    }
}

TEST_F(KalvoRipTest, Mp3ModeAndTheProfilesNamingMode)
{
    settings::FilenameMode.Write(2);
    settings::CompiledSaveName1.Write("%1%h%n");
    const RipRun run = Rip({"--image", cue, "--tracks", "2", "--mode", "mp3", "--bitrate", "160", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(OutFiles(), (QStringList{"BRELLWICK-02.mp3"}));
}

TEST_F(KalvoRipTest, BadInputGivesOneLineAndNoFile)
{
    const QString notAFolder = dir.filePath("file");
    QFile(notAFolder).open(QIODevice::WriteOnly);
    struct Case {
        QStringList args;
        int exitCode;
        const char* line;
    } cases[] = {
        {{"--image", dir.filePath("missing.cue")}, 1, "kalvo-rip: cannot open"},
        {{"--image", cue, "--tracks", "4", "--out", out}, 1, "kalvo-rip: there is no track 4 (the disc has 3)"},
        {{"--image", cue, "--out", notAFolder}, 1, "is not a folder"},
        {{"--image", cue, "--out", dir.filePath("missing")}, 1, "missing/ does not exist"},
        {{"--image", cue, "--out", "/proc"}, 1, "kalvo-rip: track 1: "},
        {{"--image", cue, "--tracks", "x"}, 2, "kalvo-rip: --tracks: \"x\" is not a list"},
        {{"--mode", "ogg"}, 2, "kalvo-rip: --mode: \"ogg\""},
        {{"--bitrate", "100"}, 2, "kalvo-rip: --bitrate: 100"},
        {{"--frobnicate"}, 2, "kalvo-rip: unknown option"},
        {{"--read", "fast"}, 2, "kalvo-rip: --read: \"fast\" is not burst, secure or test-and-copy"},
        {{"--offset", "5881"}, 2, "kalvo-rip: --offset: \"5881\" is not a number of samples from -5880 to 5880"},
        {{"--offset", "six"}, 2, "kalvo-rip: --offset: \"six\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        const RipRun run = Rip(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.startsWith("kalvo-rip: ") && run.err.contains(c.line)) << run.err.toStdString();
        EXPECT_TRUE(OutFiles().isEmpty());
    }
}

TEST_F(KalvoRipTest, ReadErrorThatDoesNotClearLeavesNoFile)
{
    // A configured virtual drive whose block 200 never reads; no retries.
    settings::EnableRetryRead.Write(0);
    QDir().mkpath(profile.ConfigDir());
    QFile ini(profile.ConfigDir() + "virtual-drives.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Drive1]\nimage=" + cue + "\nreaderror1=200 03/11/05\n").toUtf8());
    ini.close();
    const RipRun run = Rip({"--drive", "D", "--tracks", "1-2", "--out", out});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.startsWith("kalvo-rip: track 2: ")) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();
    EXPECT_EQ(OutFiles(), QStringList{"KALVO01.wav"});   // track 1 was written before
}

TEST_F(KalvoRipTest, ARipThatWroteNothingLeavesNoLogToBlockTheNextTry)
{
    settings::WriteLogAndCue.Write(1);
    settings::EnableRetryRead.Write(0);
    QDir().mkpath(profile.ConfigDir());
    QFile ini(profile.ConfigDir() + "virtual-drives.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Drive1]\nimage=" + cue + "\nreaderror1=10 03/11/05\n").toUtf8());
    ini.close();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        const RipRun run = Rip({"--drive", "D", "--tracks", "1-2", "--out", out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.startsWith("kalvo-rip: track 1: ")) << run.err.toStdString();
        EXPECT_TRUE(OutFiles().isEmpty()) << OutFiles().join(",").toStdString();
    }
}

TEST_F(KalvoRipTest, VerboseRetriesGetOneLineEachAndImageNotesAreShown)
{
    // Block 10 fails once, a retry clears it: one line for the second try.
    QDir().mkpath(profile.ConfigDir());
    QFile ini(profile.ConfigDir() + "virtual-drives.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Drive1]\nimage=" + cue + "\nreaderror1=10 03/11/05 1\n").toUtf8());
    ini.close();
    const RipRun run = Rip({"--drive", "D", "--tracks", "1", "--out", out, "--verbose"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("read error"), 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("try 2")) << run.err.toStdString();
    // The read that failed, in disc blocks: the first 27 of the track.
    EXPECT_TRUE(run.err.contains("read error in blocks 0-26 (sense 70/3/11/5)")) << run.err.toStdString();

    // A .bin cut inside a block: the image loads without it, and says so.
    QFile bin(dir.filePath("disc.bin"));
    ASSERT_TRUE(bin.resize(bin.size() - 1000));
    const RipRun cut = Rip({"--image", cue, "--list"});
    EXPECT_EQ(cut.exitCode, 0);
    EXPECT_TRUE(cut.err.startsWith("kalvo-rip: ") && cut.err.contains("bytes are left out")) << cut.err.toStdString();
}

TEST_F(KalvoRipTest, HelpAndList)
{
    const RipRun help = Rip({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* word : {"--list", "--drive", "--image", "--tracks", "--mode", "--bitrate", "--out", "--verbose"})
        EXPECT_TRUE(help.out.contains(word)) << word;
    const RipRun list = Rip({"--image", cue, "--list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_TRUE(list.out.startsWith("D:  KALVO VIRTUAL CD-ROM")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("disc: 3 tracks (3 audio), 00:06.00")) << list.out.toStdString();
    // The virtual drive names the image it holds.
    EXPECT_TRUE(list.out.contains("(0:0:0)  image: " + cue + "  read mode")) << list.out.toStdString();
    // an enhanced CD to the end of its data session: 13055 blocks
    const QString enhanced = dir.filePath("enhanced.cue");
    std::string error;
    ASSERT_EQ(aspi::WriteCueSheet(*aspi::MakeDemoDisc(true), enhanced.toStdString(), &error), 0) << error;
    const RipRun listed = Rip({"--image", enhanced, "--list"});
    EXPECT_TRUE(listed.out.contains("disc: 5 tracks (4 audio), 02:54.05")) << listed.out.toStdString();
}

namespace {

// The tags ffprobe reads from a file: "title=...", "artist=...", ...
QStringList FfprobeTags(const QString& path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "format_tags=title,artist,album,track,encoder", "-of",
                        "default=noprint_wrappers=1:nokey=0", path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {"<ffprobe failed>"};
    QStringList tags = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (QString& t : tags)
        t.remove(QRegularExpression("^TAG:"));
    tags.sort();
    return tags;
}

} // namespace

// A cue sheet's TITLE and PERFORMER lines: --list shows them as the drive's
// CD-Text, a recording names its MP3 files' tags with them, and a section in
// cdplayer.ini takes their place.
TEST_F(KalvoRipTest, CdTextListedAndCarriedIntoTheTags)
{
    const QString titled = WriteTitledCue(dir.path());
    const RipRun list = Rip({"--image", titled, "--list"});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.endsWith("    CD-Text: Café Ensemble / Café Déjà Vu\n      01  Première\n      03  Déjà Vu\n"))
        << list.out.toStdString();
    EXPECT_FALSE(Rip({"--image", cue, "--list"}).out.contains("CD-Text")) << "a disc without CD-Text";

    const RipRun rip = Rip({"--image", titled, "--tracks", "all", "--mode", "mp3", "--out", out});
    ASSERT_EQ(rip.exitCode, 0) << rip.err.toStdString();
    EXPECT_TRUE(rip.out.startsWith("Disc: Café Ensemble / Café Déjà Vu\n  01  00:00.00  00:02.00  audio  Première\n"))
        << rip.out.toStdString();
    // Named by their titles; the track without one by its number.
    ASSERT_EQ(OutFiles(), (QStringList{"Déjà Vu.mp3", "KALVO02.mp3", "Première.mp3"}));
    const QStringList encoder = FfprobeTags(out + "/Première.mp3").filter("encoder=KALVO 1.");
    EXPECT_EQ(encoder.size(), 1);
    const QStringList first = FfprobeTags(out + "/Première.mp3");
    EXPECT_EQ(first, (QStringList{"album=Café Déjà Vu", "artist=Café Ensemble", encoder.value(0), "title=Première",
                                  "track=1/3"}));
    EXPECT_EQ(FfprobeTags(out + "/KALVO02.mp3"),
              (QStringList{"album=Café Déjà Vu", "artist=Café Ensemble", encoder.value(0), "track=2/3"}));

    // The disc's own section in cdplayer.ini wins, in any script.
    Install(aspi::LoadCueSheet(titled.toStdString(), nullptr));
    platform::GetDriveMap().Assign({platform::MappedDrive{}});
    platform::SetMciPassThrough(aspi::SendCommand);
    ASSERT_EQ(ReadMediaIdentity('D', toc.MediaIdentity), 0);
    platform::SetMciPassThrough(nullptr);
    platform::GetDriveMap().Clear();
    toc.Artist = "東京 Trio";
    toc.Title = "東京";
    toc.Entries[2].Title = "夜";
    StoreDiscInfo(toc, toc.TrackCount());
    const QString again = dir.filePath("again");
    QDir().mkpath(again);
    const RipRun stored = Rip({"--image", titled, "--tracks", "3", "--mode", "wav-then-mp3-delete", "--out", again});
    ASSERT_EQ(stored.exitCode, 0) << stored.err.toStdString();
    EXPECT_EQ(QDir(again).entryList(QDir::Files), QStringList{"夜.mp3"});
    EXPECT_EQ(FfprobeTags(again + "/夜.mp3"),
              (QStringList{"album=東京", "artist=東京 Trio", encoder.value(0), "title=夜", "track=3/3"}));
}

TEST_F(KalvoRipTest, SeveralTracksLeaveALogAndACueSheetThatVerifyChecks)
{
    settings::WriteLogAndCue.Write(1);
    const RipRun run = Rip({"--image", cue, "--mode", "wav", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(OutFiles(), (QStringList{"KALVO01.wav", "KALVO02.wav", "KALVO03.wav", "Unknown Title.cue", "Unknown Title.log"}));
    EXPECT_TRUE(run.out.contains("Every track was read without an error.")) << run.out.toStdString();
    const QString log = out + "/Unknown Title.log";

    const RipRun same = Rip({"--image", cue, "--verify", log});
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_EQ(same.out, "Track 01: same\nTrack 02: same\nTrack 03: same\nEvery track is the same.\n");

    // one byte of track 3 (block 310) changes in the image
    QFile bin(dir.filePath("disc.bin"));
    ASSERT_TRUE(bin.open(QIODevice::ReadWrite));
    ASSERT_TRUE(bin.seek(310 * 2352 + 7));
    ASSERT_EQ(bin.write("\x7F", 1), 1);
    bin.close();
    const RipRun differs = Rip({"--image", cue, "--verify", log});
    EXPECT_EQ(differs.exitCode, 1);
    EXPECT_EQ(differs.out, "Track 01: same\nTrack 02: same\nTrack 03: differs (blocks 310 to 310)\n"
                           "Not every track is the same.\n");

    // a second, different rip into the same folder never replaces the log: it gets its own
    const QByteArray firstLog = ReadAll(log);
    const RipRun again = Rip({"--image", cue, "--tracks", "1-2", "--mode", "mp3", "--out", out});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(ReadAll(log), firstLog);
    EXPECT_TRUE(again.out.contains("Unknown Title (2).log")) << again.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(out + "/Unknown Title (2).cue"));
}

TEST_F(KalvoRipTest, ALinkOrSpecialFileUnderATracksNameIsNeverWrittenThrough)
{
    const QString outside = dir.filePath("outside");
    QDir().mkpath(outside);
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"dangling link", [&](const QString& at) { return QFile::link(outside + "/missing.wav", at); }},
        {"link to a file",
         [&](const QString& at) {
             QFile f(outside + "/kept.wav");
             return f.open(QIODevice::WriteOnly) && f.write("kept") == 4 && (f.close(), QFile::link(f.fileName(), at));
         }},
        {"FIFO", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0644) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(out).removeRecursively();
        QDir().mkpath(out);
        ASSERT_TRUE(c.make(out + "/KALVO02.wav"));
        const RipRun run = Rip({"--image", cue, "--mode", "wav", "--out", out});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains("KALVO02.wav: a link or a special file")) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(outside + "/missing.wav"));
        EXPECT_EQ(ReadAll(outside + "/kept.wav"), QFileInfo::exists(outside + "/kept.wav") ? "kept" : "");
        // refused before anything is read
        EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"KALVO02.wav"});
    }
}

TEST_F(KalvoRipTest, LeftoversOfAnInterruptedRunAreRemovedWithALine)
{
    QFile left(out + "/.KALVO01.wav.kalvo-x1Y2z3");
    ASSERT_TRUE(left.open(QIODevice::WriteOnly) && left.write("half a track") > 0);
    left.close();
    const RipRun run = Rip({"--image", cue, "--tracks", "1", "--mode", "wav", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("| Removed .KALVO01.wav.kalvo-x1Y2z3, left by an interrupted recording"))
        << run.out.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"KALVO01.wav"});
}

TEST_F(KalvoRipTest, VerifyReadsTheFilesAndTheLogsOwnChecksum)
{
    settings::WriteLogAndCue.Write(1);
    const RipRun run = Rip({"--image", cue, "--mode", "wav", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const auto edit = [](const QString& path, const std::function<void(QByteArray&)>& change) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QByteArray bytes = f.readAll();
        f.close();
        change(bytes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    struct Case {
        const char* name;
        std::function<void(const QString& folder)> damage;
        int exitCode;
        QString line;   // a line of the verdict
    };
    const Case cases[] = {
        {"undamaged", [](const QString&) {}, 0, "Track 02: same"},
        {"one sample", [&](const QString& f) { edit(f + "/KALVO02.wav", [](QByteArray& b) { b[46 + 4000] = char(b[46 + 4000] ^ 1); }); }, 1,
         "Track 02: differs (KALVO02.wav was changed after the rip: its SHA-256 differs from the log's)"},
        {"a cut file", [&](const QString& f) { edit(f + "/KALVO02.wav", [](QByteArray& b) { b.chop(1000); }); }, 1,
         "Track 02: differs (KALVO02.wav is cut short: 351932 of 352932 bytes)"},
        {"a missing file", [](const QString& f) { QFile::remove(f + "/KALVO03.wav"); }, 1,
         "Track 03: differs (KALVO03.wav is missing)"},
        {"two files swapped",
         [](const QString& f) {
             QFile::rename(f + "/KALVO01.wav", f + "/x");
             QFile::rename(f + "/KALVO02.wav", f + "/KALVO01.wav");
             QFile::rename(f + "/x", f + "/KALVO02.wav");
         },
         1, "Track 01: differs (KALVO01.wav holds the file of track 02 (KALVO02.wav): files swapped)"},
        {"the log edited by hand",
         [&](const QString& f) { edit(f + "/Unknown Title.log", [](QByteArray& b) { b.replace("Retries: on", "Retries: off"); }); }, 1,
         "Log: differs (its text was changed after it was written: its SHA-256 does not match)"},
        {"the log's checksum taken away",
         [&](const QString& f) { edit(f + "/Unknown Title.log", [](QByteArray& b) { b.truncate(b.lastIndexOf("Log SHA-256")); }); }, 1,
         "Log: differs (its own SHA-256 is missing: it was changed after it was written)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString copy = dir.filePath(QString("copy-") + c.name);
        QDir().mkpath(copy);
        for (const QString& name : OutFiles())
            ASSERT_TRUE(QFile::copy(out + "/" + name, copy + "/" + name));
        c.damage(copy);
        const RipRun verify = Rip({"--image", cue, "--verify", copy + "/Unknown Title.log"});
        EXPECT_EQ(verify.exitCode, c.exitCode) << verify.out.toStdString() << verify.err.toStdString();
        EXPECT_TRUE(verify.out.split('\n').contains(c.line)) << verify.out.toStdString();
        EXPECT_TRUE(verify.out.endsWith(c.exitCode == 0 ? "Every track is the same.\n" : "Not every track is the same.\n"));
    }
}

namespace {

// The lines of a log that tell the audio: per track its file, range and checksums.
QStringList AudioLines(const QByteArray& log)
{
    QStringList kept;
    for (const QString& line : QString::fromUtf8(log).split('\n'))
        if (line.startsWith("Track ") || line.startsWith("  File: ") || line.startsWith("  Range: ") ||
            line.startsWith("  CRC-32: ") || line.startsWith("  AccurateRip") || line.startsWith("  Written: "))
            kept << line;
    return kept;
}

} // namespace

TEST_F(KalvoRipTest, AnInterruptedRipIsFinishedByTheSameCommand)
{
    settings::WriteLogAndCue.Write(1);
    settings::DeleteNullSamplesStart.Write(1);   // the generated tracks start loud: nothing is cut
    settings::EnableRetryRead.Write(0);
    const auto writeDrive = [&](const QString& faults) {
        QFile ini(profile.ConfigDir() + "virtual-drives.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Drive1]\nimage=" + cue + "\n" + faults).toUtf8());
    };
    const QString fresh = dir.filePath("fresh");
    QDir().mkpath(fresh);
    for (const char* mode : {"wav", "mp3", "wav-then-mp3", "flac", "wav-then-mp3-delete"}) {
        SCOPED_TRACE(mode);
        QDir(out).removeRecursively();
        QDir(fresh).removeRecursively();
        QDir().mkpath(out);
        QDir().mkpath(fresh);
        ASSERT_EQ(Rip({"--image", cue, "--mode", mode, "--out", fresh}).exitCode, 0);
        const QByteArray freshLog = ReadAll(fresh + "/Unknown Title.log");

        // The first run stops at track 3: a read there fails for good.
        writeDrive("readerror1=310 03/11/05\n");
        const RipRun first = Rip({"--drive", "D", "--mode", mode, "--out", out});
        EXPECT_EQ(first.exitCode, 1);
        const QByteArray firstLog = ReadAll(out + "/Unknown Title.log");
        EXPECT_TRUE(firstLog.contains("\nNot every track was recorded: the rip is incomplete.\n")) << firstLog.toStdString();
        EXPECT_FALSE(firstLog.contains("Every track was read without an error."));

        writeDrive("");
        const RipRun again = Rip({"--drive", "D", "--mode", mode, "--out", out});
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_TRUE(again.out.contains("Went on with an interrupted rip: tracks 01, 02 kept from it, the rest recorded now\n"))
            << again.out.toStdString();
        // One log for both runs, its checksums those of a rip in one go.
        EXPECT_EQ(QDir(out).entryList({"*.log"}, QDir::Files), QStringList{"Unknown Title.log"});
        const QByteArray log = ReadAll(out + "/Unknown Title.log");
        EXPECT_EQ(AudioLines(log).join("\n").toStdString(), AudioLines(freshLog).join("\n").toStdString());
        EXPECT_TRUE(log.contains("\nEvery track was read without an error.\n"));
        // the kept tracks were read by the first run, which left no numbers of its reads
        EXPECT_EQ(log.count("\n  Read: by the interrupted run that left the file (its reads are not known)\n"), 2)
            << log.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QDir(fresh).entryList(QDir::Files));
        const RipRun verify = Rip({"--image", cue, "--verify", out + "/Unknown Title.log"});
        EXPECT_EQ(verify.exitCode, 0) << verify.out.toStdString();
    }

    // Killed between the cue sheet and the log: the run again writes the log beside that cue sheet.
    QFile::remove(out + "/Unknown Title.log");
    const RipRun again = Rip({"--image", cue, "--mode", "wav-then-mp3-delete", "--out", out});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("Went on with an interrupted rip: tracks 01, 02, 03 kept from it\n")) << again.out.toStdString();
    EXPECT_EQ(QDir(out).entryList({"Unknown Title*"}, QDir::Files), (QStringList{"Unknown Title.cue", "Unknown Title.log"}));
    // And with nothing missing, nothing is written again.
    const QByteArray log = ReadAll(out + "/Unknown Title.log");
    const RipRun third = Rip({"--image", cue, "--mode", "wav-then-mp3-delete", "--out", out});
    EXPECT_TRUE(third.out.contains("Every track was there already: the earlier log stands")) << third.out.toStdString();
    EXPECT_EQ(ReadAll(out + "/Unknown Title.log"), log);
    EXPECT_EQ(QDir(out).entryList({"Unknown Title*"}, QDir::Files), (QStringList{"Unknown Title.cue", "Unknown Title.log"}));
}

TEST_F(KalvoRipTest, AFifoToVerifyIsRefusedAtOnceAndTitlesLoseTheirControlCharacters)
{
    const QString fifo = dir.filePath("rip.log");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    QElapsedTimer clock;
    clock.start();
    const RipRun verify = Rip({"--image", cue, "--verify", fifo});
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_TRUE(verify.err.contains("rip.log: not a regular file")) << verify.err.toStdString();

    // A drive string with an escape and titles with a C1 control (CSI, which
    // terminals take for ESC [, and which CD-Text cannot carry): printed without them.
    QFile sheet(dir.filePath("evil.cue"));
    ASSERT_TRUE(sheet.open(QIODevice::WriteOnly));
    sheet.write("TITLE \"Bad\xC2\x9B" "2JDisc\"\nFILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    TITLE \"A\xC2\x9B" "31mB\"\n"
                "    INDEX 01 00:00:00\n");
    sheet.close();
    QFile ini(profile.ConfigDir() + "virtual-drives.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Drive1]\nimage=" + dir.filePath("evil.cue") + "\nproduct=CD\x1b[2JROM\n").toUtf8());
    ini.close();
    const RipRun list = Rip({"--list"});
    EXPECT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_TRUE(list.out.contains("CD[2JROM")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("CD-Text: ? / Bad?2JDisc")) << list.out.toStdString();
    EXPECT_TRUE(list.out.contains("01  A?31mB")) << list.out.toStdString();
    for (const QChar c : list.out + list.err)
        EXPECT_FALSE((c.unicode() < 0x20 && c != '\n') || (c.unicode() >= 0x7F && c.unicode() <= 0x9F)) << int(c.unicode());
}

TEST_F(KalvoRipTest, AFullSmallFileSystemFailsTheFileThatDoesNotFitAndLeavesNoPartOfIt)
{
    // A tmpfs of a given size as the output folder, in a user and mount
    // namespace of its own (no privileges needed where the system allows them).
    settings::WriteLogAndCue.Write(1);
    constexpr int kWavPages = (352932 + 4095) / 4096;   // one track's WAV file
    struct Case {
        const char* name;
        int pages;
        const char* line;        // in kalvo-rip's last line
        QStringList files;       // everything in the folder afterwards
    };
    const QStringList wavs{"KALVO01.wav", "KALVO02.wav", "KALVO03.wav"};
    const Case cases[] = {
        {"the third WAV", 2 * kWavPages + 40, "Not enough Memory to save the WAV-file",
         {"KALVO01.wav", "KALVO02.wav", "Unknown Title.cue", "Unknown Title.log"}},
        {"the cue sheet", 3 * kWavPages, "Unknown Title.cue: No space left on device", wavs},
        {"the log", 3 * kWavPages + 1, "Unknown Title.log: No space left on device", wavs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = QString("mount -t tmpfs -o size=%1k tmpfs '%2' || exit 99; '%3' --image '%4' --mode wav "
                                       "--out '%2' >/dev/null; echo \"EXIT=$?\" >&2; ls -A '%2' >&2")
                                   .arg(c.pages * 4).arg(out, KALVO_RIP, cue);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", profile.Path());
        p.setProcessEnvironment(env);
        p.start("unshare", {"-Urm", "sh", "-c", script});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        const qsizetype exit = err.indexOf(QRegularExpression("^EXIT=\\d+$"));
        if (p.exitCode() == 99 || exit < 0)
            GTEST_SKIP() << "no tmpfs in a namespace of our own here: " << err.join(" / ").toStdString();
        EXPECT_EQ(err[exit], "EXIT=1");
        ASSERT_GE(exit, 1);
        EXPECT_TRUE(err[exit - 1].startsWith("kalvo-rip: ") && err[exit - 1].contains(c.line)) << err[exit - 1].toStdString();
        EXPECT_EQ(err.mid(exit + 1), c.files);
    }
}

// A drive with a read offset, and --offset for the run: the image's bytes,
// lead-in and lead-out overread; the log says how the offset was applied.
TEST_F(KalvoRipTest, OffsetForTheRunGivesTheImageBytes)
{
    settings::WriteLogAndCue.Write(1);
    QFile ini(profile.ConfigDir() + "virtual-drives.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Drive1]\nimage=" + cue + "\nReadOffset=667\nOverread=1\n").toUtf8());
    ini.close();
    const RipRun run = Rip({"--tracks", "1,3", "--offset", "667", "--read", "secure", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
    Install(image);
    EXPECT_EQ(WavData(out + "/KALVO01.wav"), ImageBytes(1, 0, 150));
    EXPECT_EQ(WavData(out + "/KALVO03.wav"), ImageBytes(3, 0, 150));
    QFile log(out + "/Unknown Title.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("Read method: Secure\nRead offset correction: +667 samples (given for this run), applied by "
                              "reading the neighbouring blocks and shifting the samples\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("  Suspicious positions: none\n  Copy OK\n")) << text.toStdString();
    // --verify reads through the offset of the run too
    EXPECT_EQ(Rip({"--verify", out + "/Unknown Title.log", "--offset", "667"}).exitCode, 0);
    EXPECT_EQ(Rip({"--verify", out + "/Unknown Title.log"}).exitCode, 1);   // the drive's setting: 0
}

// --offset on discs with a data track: every audio track is the image's
// audio shifted by the offset, silence where the disc has no audio (the
// data track, the gap between two sessions, outside the disc), and the log
// counts that silence.
TEST_F(KalvoRipTest, OffsetNextToADataTrackGivesTheShiftedAudio)
{
    settings::WriteLogAndCue.Write(1);
    const QString enhanced = dir.filePath("enhanced.cue");
    std::string error;
    ASSERT_EQ(aspi::WriteCueSheet(*aspi::MakeGeneratedDisc(3, 150, 150), enhanced.toStdString(), &error), 0) << error;
    // the 3-track disc's own blocks, one track of them called data
    const auto dataTrack = [&](int number) {
        const QString path = dir.filePath(QString("data%1.cue").arg(number));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("FILE \"disc.bin\" BINARY\n");
        for (int t = 1; t <= 3; ++t)
            f.write(QString("  TRACK 0%1 %2\n    INDEX 01 00:0%3:00\n")
                        .arg(t).arg(t == number ? "MODE1/2352" : "AUDIO").arg(2 * (t - 1)).toUtf8());
        return path;
    };
    const struct {
        const char* name;
        QString cue;
        int audioTracks;
        int edges;   // audio tracks the offset takes past an end of the audio, either way
    } discs[] = {{"enhanced CD", enhanced, 3, 1}, {"data first", dataTrack(1), 2, 1}, {"data between", dataTrack(2), 2, 2}};
    for (const auto& d : discs) {
        const aspi::DiscPtr disc = aspi::LoadCueSheet(d.cue.toStdString(), &error);
        ASSERT_TRUE(disc) << error;
        // the disc's audio, silence where it has none
        QByteArray audio(qsizetype(disc->m_LeadOut) * 2352, '\0');
        for (uint32_t lba = 0; lba < disc->m_LeadOut; ++lba) {
            if (disc->IsAudio(lba)) {
                ASSERT_TRUE(disc->ReadBlocks(lba, 1, reinterpret_cast<uint8_t*>(audio.data()) + qsizetype(lba) * 2352));
            }
        }
        for (int offset : {-30, -1234, 30}) {
            SCOPED_TRACE(testing::Message() << d.name << ", offset " << offset);
            QDir(out).removeRecursively();
            QDir().mkpath(out);
            const RipRun run = Rip({"--image", d.cue, "--offset", QString::number(offset), "--out", out});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
            int audioTracks = 0;
            for (const aspi::CDiscTrack& t : disc->m_Tracks) {
                if (!t.m_Audio)
                    continue;
                ++audioTracks;
                // disc sample S of the rip is the drive's sample S - offset
                const qsizetype bytes = 150 * 2352, from = qsizetype(t.m_Start) * 2352 - offset * 4;
                QByteArray expected(bytes, '\0');
                const qsizetype a = std::max<qsizetype>(from, 0), b = std::min(from + bytes, audio.size());
                std::memcpy(expected.data() + (a - from), audio.constData() + a, size_t(b - a));
                const QString wav = out + QString("/KALVO%1.wav").arg(t.m_Number, 2, 10, QChar('0'));
                EXPECT_TRUE(WavData(wav) == expected) << "track " << int(t.m_Number);
            }
            EXPECT_EQ(audioTracks, d.audioTracks);
            const QString log = QString::fromUtf8(ReadAll(out + "/Unknown Title.log"));
            EXPECT_TRUE(log.contains(QString("Overread: the drive does not read the lead-in or lead-out; %1 samples are "
                                             "silence\n").arg(std::abs(offset) * d.edges)))
                << log.toStdString();
        }
    }
}

// The drive's own setting: the rip and its verify read through it.
TEST_F(KalvoRipTest, TheDrivesOffsetSettingIsUsedByTheRipAndItsVerify)
{
    settings::WriteLogAndCue.Write(1);
    QFile ini(profile.ConfigDir() + "virtual-drives.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Drive1]\nimage=" + cue + "\nReadOffset=-1164\nOverread=1\n").toUtf8());
    ini.close();
    const RipRun list = Rip({"--list"});
    const QRegularExpressionMatch where = QRegularExpression("\\((\\d+):(\\d+):(\\d+)\\)").match(list.out);
    ASSERT_TRUE(where.hasMatch()) << list.out.toStdString();
    settings::DriveReadOffset.Write(DriveSection(where.captured(1).toInt(), where.captured(2).toInt(),
                                                 where.captured(3).toInt()), -1164);
    ASSERT_EQ(Rip({"--tracks", "2,3", "--out", out}).exitCode, 0);
    Install(image);
    EXPECT_EQ(WavData(out + "/KALVO03.wav"), ImageBytes(3, 0, 150));
    const RipRun verify = Rip({"--verify", out + "/Unknown Title.log"});
    EXPECT_EQ(verify.exitCode, 0) << verify.out.toStdString() << verify.err.toStdString();
    EXPECT_TRUE(verify.out.contains("Every track is the same.")) << verify.out.toStdString();
}

// A scratch that C2 pointers show: the positions are named, and the exit status says so.
TEST_F(KalvoRipTest, SuspiciousPositionsGiveExitStatusThree)
{
    QFile ini(profile.ConfigDir() + "virtual-drives.ini");
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(("[Drive1]\nimage=" + cue + "\nScratch=160-161\nC2=1\n").toUtf8());
    ini.close();
    const RipRun run = Rip({"--tracks", "2", "--read", "secure", "--out", out});
    EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("KALVO02.wav (Copy finished with 2 suspicious positions)\n"
                                 "  suspicious position 00:00.10 (sample 5880 in the file)\n"
                                 "  suspicious position 00:00.11 (sample 6468 in the file)\n"))
        << run.out.toStdString();
    EXPECT_EQ(OutFiles(), QStringList{"KALVO02.wav"});   // written, with its doubts told
    // burst reading trusts the drive
    QFile::remove(out + "/KALVO02.wav");
    EXPECT_EQ(Rip({"--tracks", "2", "--out", out}).exitCode, 0);

    // The disc's verdict names the doubts: no read failed, none was cleared.
    settings::WriteLogAndCue.Write(1);
    const QString logged = dir.filePath("logged");
    QDir().mkpath(logged);
    const RipRun all = Rip({"--read", "secure", "--out", logged});
    EXPECT_EQ(all.exitCode, 3) << all.err.toStdString();
    EXPECT_TRUE(all.out.endsWith(QString(extraction::kRipSuspicious) + "\n")) << all.out.toStdString();
    const QString log = QString::fromUtf8(ReadAll(logged + "/Unknown Title.log"));
    EXPECT_TRUE(log.contains(QString("\n") + extraction::kRipSuspicious + "\nLog SHA-256: ")) << log.toStdString();
}

TEST_F(KalvoRipTest, EveryAudioTrackOfASingleLeavesALogAndACueSheet)
{
    settings::WriteLogAndCue.Write(1);
    const QString single = dir.filePath("single.cue");
    std::string error;
    ASSERT_EQ(aspi::WriteCueSheet(*aspi::MakeGeneratedDisc(1, 150), single.toStdString(), &error), 0) << error;
    const RipRun run = Rip({"--image", single, "--mode", "wav", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(OutFiles(), (QStringList{"KALVO01.wav", "Unknown Title.cue", "Unknown Title.log"}));
}

TEST_F(KalvoRipTest, RepeatedTitlesGetNumberedFilesBeforeTheFirstRead)
{
    // The same title twice, two equal in their first 49 characters, two that
    // meet once unsafe characters are replaced.
    const char* titles[] = {"Allegro", "Allegro", "Sonata No. 1 in C major for piano four hands, mvt I",
                            "Sonata No. 1 in C major for piano four hands, mvt II", "a?b", "a*b"};
    QFile bin(dir.filePath("sonata.bin"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly) && bin.resize(6 * 75 * 2352));
    bin.close();
    QByteArray sheet = "FILE \"sonata.bin\" BINARY\n";
    for (int i = 0; i < 6; ++i)
        sheet += QString::asprintf("  TRACK %02d AUDIO\n    TITLE \"%s\"\n    INDEX 01 00:%02d:00\n", i + 1, titles[i], i)
                     .toUtf8();
    QFile cueFile(dir.filePath("sonata.cue"));
    ASSERT_TRUE(cueFile.open(QIODevice::WriteOnly) && cueFile.write(sheet) > 0);
    cueFile.close();

    const RipRun run = Rip({"--image", dir.filePath("sonata.cue"), "--mode", "wav", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QString sonata = "Sonata No. 1 in C major for piano four hands, mvt";
    QStringList files = OutFiles(), expected{"Allegro.wav", "Allegro (2).wav", sonata + ".wav", sonata + " (2).wav",
                                             "a_b.wav", "a_b (2).wav"};
    files.sort();
    expected.sort();
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(run.out.contains("Track 02 -> " + out + "/Allegro (2).wav\n")) << run.out.toStdString();

    // files already there are the tracks' own: kept, and the missing ones recorded under the same names
    QFile::remove(out + "/Allegro.wav");
    QFile::remove(out + "/a_b.wav");
    const RipRun again = Rip({"--image", dir.filePath("sonata.cue"), "--mode", "wav", "--out", out});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("Track 02 -> " + out + "/Allegro (2).wav (kept)\n")) << again.out.toStdString();
    files = OutFiles();
    files.sort();
    EXPECT_EQ(files, expected);
}

namespace {

// The lines of a rip log that describe the disc and the audio read: ids,
// table of contents, and per track its checksums.
QStringList DiscLines(const QString& logPath)
{
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return {"<no log " + logPath + ">"};
    static const QRegularExpression kept("^(AccurateRip id|freedb id|  \\d\\d  start|  lead-out|Track \\d\\d$|  CRC-32|  AccurateRip)");
    QStringList lines;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
        if (kept.match(line).hasMatch())
            lines << line;
    return lines;
}

// Audio that tells its blocks apart, in name.bin: `blocks` blocks.
void WritePatternBin(const QString& path, uint32_t blocks)
{
    QByteArray bytes(qsizetype(blocks) * 2352, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 13 + i / 2352) & 0xFF);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// 30 s of audio in front of track 1 (the hidden track), then tracks 1 and 2
// of 2 s: pattern.cue over pattern.bin, or silence.cue over silence.bin for
// a pregap of digital silence. Without index00 the sheet (pattern-index01.cue)
// gives track 1 its INDEX 01 alone, as some rippers write it.
QString WriteHiddenTrackCue(const QString& folder, const char* bin, bool index00 = true)
{
    const QString path = folder + "/" + bin + (index00 ? "" : "-index01") + ".cue";
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(QString("FILE \"%1\" BINARY\n  TRACK 01 AUDIO\n%2    INDEX 01 00:30:00\n"
                    "  TRACK 02 AUDIO\n    INDEX 01 00:32:00\n")
                .arg(QString(bin) + ".bin", index00 ? "    INDEX 00 00:00:00\n" : "")
                .toUtf8());
    return path;
}

// Rip every track, then rip the cue sheet the log wrote: the same table of
// contents, ids and checksums, and the same cue sheet again.
TEST_F(KalvoRipTest, TheLogsCueSheetIsTheDiscAgain)
{
    settings::WriteLogAndCue.Write(1);
    WritePatternBin(dir.filePath("pattern.bin"), 2550);
    auto sheet = [&](const char* name, const char* text) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(text) > 0);
        return dir.filePath(name);
    };
    const QString enhanced = dir.filePath("enhanced.cue");
    std::string error;
    ASSERT_EQ(aspi::WriteCueSheet(*aspi::MakeDemoDisc(true), enhanced.toStdString(), &error), 0) << error;
    struct Case {
        const char* name;
        QString cue;
        const char* logLine;   // one of the log's lines, and one of its cue sheet's
        const char* cueLine;
    } cases[] = {
        {"plain", cue, "  lead-out 450", "REM DISCID 0C000603"},
        {"enhanced", enhanced, "AccurateRip id: 004-00003b33-00011a81-1b00ae05", "    REM LENGTH 00:04:00"},
        {"data first", sheet("mixed.cue", "FILE \"pattern.bin\" BINARY\n"
                                          "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                                          "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n"
                                          "  TRACK 03 AUDIO\n    INDEX 01 00:10:00\n"),
         "  01  start        0  length      450  data", "  TRACK 01 MODE1/2352"},
        {"pregaps and INDEX 02", sheet("pregaps.cue", "FILE \"pattern.bin\" BINARY\n"
                                                      "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                                      "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n"
                                                      "    INDEX 02 00:08:00\n"
                                                      "  TRACK 03 AUDIO\n    PREGAP 00:02:00\n    INDEX 01 00:10:00\n"),
         "  03  start      900  length     1800  audio  pregap from 750", "    INDEX 02 00:02:00"},
        {"tracks 04 and 05", sheet("fourfive.cue", "FILE \"pattern.bin\" BINARY\n"
                                                   "  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n"
                                                   "  TRACK 05 AUDIO\n    INDEX 01 00:20:00\n"),
         "  02  start     1500  length     1050  audio", "  TRACK 05 AUDIO"},
        {"hidden track", WriteHiddenTrackCue(dir.path(), "pattern"),
         "  00  start        0  length     2250  audio  hidden, before track 1", "    INDEX 00 00:00:00"},
        {"hidden track, track 1 with INDEX 01 alone", WriteHiddenTrackCue(dir.path(), "pattern", false),
         "  00  start        0  length     2250  audio  hidden, before track 1", "    INDEX 00 00:00:00"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString first = dir.filePath(QString("first%1").arg(n)), second = dir.filePath(QString("second%1").arg(n));
        ++n;
        QDir().mkpath(first);
        QDir().mkpath(second);
        const RipRun rip = Rip({"--image", c.cue, "--mode", "wav", "--out", first});
        ASSERT_EQ(rip.exitCode, 0) << rip.err.toStdString();
        const QStringList logs = QDir(first).entryList({"*.log"});
        ASSERT_EQ(logs.size(), 1);
        const QString base = logs[0].chopped(4);
        const RipRun again = Rip({"--image", first + "/" + base + ".cue", "--mode", "wav", "--out", second});
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        const QStringList a = DiscLines(first + "/" + base + ".log"), b = DiscLines(second + "/" + base + ".log");
        EXPECT_GT(a.size(), 8);
        EXPECT_EQ(a, b);
        QFile cueA(first + "/" + base + ".cue"), cueB(second + "/" + base + ".cue");
        ASSERT_TRUE(cueA.open(QIODevice::ReadOnly) && cueB.open(QIODevice::ReadOnly));
        const QByteArray textA = cueA.readAll();
        EXPECT_EQ(textA, cueB.readAll());
        EXPECT_TRUE(a.contains(c.logLine)) << a.join("\n").toStdString();
        EXPECT_TRUE(textA.contains(QByteArray(c.cueLine) + "\r\n")) << textA.toStdString();
    }
}

TEST_F(KalvoRipTest, LogAndCueNameTheFilesThatRemainAndNoMadeUpTitles)
{
    settings::WriteLogAndCue.Write(1);
    const RipRun run = Rip({"--image", cue, "--mode", "wav-then-mp3-delete", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(OutFiles().filter(".wav"), QStringList());
    QFile log(out + "/Unknown Title.log"), sheet(out + "/Unknown Title.cue");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly) && sheet.open(QIODevice::ReadOnly));
    const QByteArray logText = log.readAll(), cueText = sheet.readAll();
    EXPECT_TRUE(logText.contains("  File: KALVO01.mp3\n")) << logText.toStdString();
    EXPECT_TRUE(cueText.contains("FILE \"KALVO03.mp3\" MP3\r\n")) << cueText.toStdString();
    // "Unknown Artist", "Unknown Title" and "Title 01" are the program's, not the disc's
    EXPECT_FALSE(cueText.contains("TITLE") || cueText.contains("PERFORMER")) << cueText.toStdString();
}

// Verify reads track 00 again like every other track and compares its CRC-32.
TEST_F(KalvoRipTest, VerifyReadsTheHiddenTrackAgain)
{
    settings::WriteLogAndCue.Write(1);
    WritePatternBin(dir.filePath("pattern.bin"), 2550);
    const QString hidden = WriteHiddenTrackCue(dir.path(), "pattern");
    const RipRun run = Rip({"--image", hidden, "--mode", "wav", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // the same table of contents, one byte of the hidden track's block 100 otherwise
    ASSERT_TRUE(QFile::copy(dir.filePath("pattern.bin"), dir.filePath("changed.bin")));
    QFile changed(dir.filePath("changed.bin"));
    ASSERT_TRUE(changed.open(QIODevice::ReadWrite) && changed.seek(100 * 2352 + 7));
    const char byte = changed.peek(1).at(0);
    ASSERT_TRUE(changed.putChar(char(byte ^ 1)));
    changed.close();
    const QString other = WriteHiddenTrackCue(dir.path(), "changed");
    const struct {
        const char* name;
        QString image;
        bool removeFile;   // KALVO00.wav, from this case on
        const char* line;
    } cases[] = {
        {"the disc of the rip", hidden, false, "Track 00: same"},
        {"a hidden track that reads otherwise", other, false, "Track 00: differs (blocks 100 to 100)"},
        {"its file missing", hidden, true, "Track 00: differs (KALVO00.wav is missing)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.removeFile) {
            ASSERT_TRUE(QFile::remove(out + "/KALVO00.wav"));
        }
        const RipRun verify = Rip({"--image", c.image, "--verify", out + "/Unknown Title.log"});
        const QStringList lines = verify.out.split('\n');
        EXPECT_EQ(verify.exitCode, c.line == QLatin1String("Track 00: same") ? 0 : 1) << verify.err.toStdString();
        EXPECT_EQ(lines.value(0), c.line) << verify.out.toStdString();
        EXPECT_EQ(lines.value(1), "Track 01: same") << verify.out.toStdString();
        EXPECT_TRUE(lines.filter(QRegularExpression("^Log: ")).isEmpty()) << verify.out.toStdString();
    }
}

TEST_F(KalvoRipTest, AHiddenTrackBeforeTrack1IsTrack00)
{
    settings::WriteLogAndCue.Write(1);
    WritePatternBin(dir.filePath("pattern.bin"), 2550);
    QFile bin(dir.filePath("pattern.bin"));
    ASSERT_TRUE(bin.open(QIODevice::ReadOnly));
    const QByteArray before = bin.read(2250 * 2352);
    // The same whether the sheet gives track 1 an INDEX 00 at the file's
    // start or its INDEX 01 alone; with a read offset too.
    QByteArray shifted[2][2];
    for (const bool index00 : {true, false}) {
        SCOPED_TRACE(index00 ? "INDEX 00 00:00:00" : "INDEX 01 alone");
        const QString hidden = WriteHiddenTrackCue(dir.path(), "pattern", index00);
        const QString folder = dir.filePath(index00 ? "index00" : "index01");
        QDir().mkpath(folder);
        const RipRun run = Rip({"--image", hidden, "--tracks", "all", "--mode", "wav", "--out", folder});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains("  00  00:00.00  00:30.00  audio  (hidden track before track 1)\n")) << run.out.toStdString();
        EXPECT_EQ(QDir(folder).entryList({"*.wav"}), (QStringList{"KALVO00.wav", "KALVO01.wav", "KALVO02.wav"}));
        // the file holds the blocks in front of track 1, byte for byte
        EXPECT_TRUE(WavData(folder + "/KALVO00.wav") == before);
        QFile log(folder + "/Unknown Title.log"), sheet(folder + "/Unknown Title.cue");
        ASSERT_TRUE(log.open(QIODevice::ReadOnly) && sheet.open(QIODevice::ReadOnly));
        const QByteArray logText = log.readAll(), cueText = sheet.readAll();
        EXPECT_TRUE(logText.contains("Track 00\n  File: KALVO00.wav\n  Range: 0 to 2249 (2250 blocks)\n"
                                     "  Possible reading errors: none\n  CRC-32: ")) << logText.toStdString();
        EXPECT_TRUE(logText.contains("  AccurateRip: none (AccurateRip knows no hidden track)\n")) << logText.toStdString();
        EXPECT_TRUE(cueText.contains("FILE \"KALVO00.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 00 00:00:00\r\n"
                                     "FILE \"KALVO01.wav\" WAVE\r\n    INDEX 01 00:00:00\r\n")) << cueText.toStdString();

        // --tracks 0 alone
        const QString only = folder + "/only";
        QDir().mkpath(only);
        EXPECT_EQ(Rip({"--image", hidden, "--tracks", "0", "--mode", "wav", "--out", only}).exitCode, 0);
        EXPECT_EQ(QDir(only).entryList(QDir::Files), QStringList{"KALVO00.wav"});
        // a read offset of 588 samples: each track read a block earlier,
        // track 1 from the last block of the pregap
        const QString offset = folder + "/offset";
        QDir().mkpath(offset);
        const RipRun late = Rip({"--image", hidden, "--tracks", "0,1", "--offset", "588", "--mode", "wav", "--out", offset});
        EXPECT_EQ(late.exitCode, 0) << late.err.toStdString();
        shifted[index00][0] = WavData(offset + "/KALVO00.wav");
        shifted[index00][1] = WavData(offset + "/KALVO01.wav");
    }
    EXPECT_TRUE(shifted[0][0] == shifted[1][0] && shifted[0][0].size() == before.size());
    EXPECT_TRUE(shifted[0][1] == shifted[1][1] && shifted[0][1].size() == 150 * 2352);
    EXPECT_TRUE(shifted[1][0] == QByteArray(2352, '\0') + before.chopped(2352));
    EXPECT_TRUE(shifted[1][1].left(2352) == before.right(2352));

    // a pregap of digital silence is no hidden track
    QFile silence(dir.filePath("silence.bin"));
    ASSERT_TRUE(silence.open(QIODevice::WriteOnly) && silence.resize(2550 * 2352));
    silence.close();
    const QString silent = WriteHiddenTrackCue(dir.path(), "silence");
    const QString quiet = dir.filePath("quiet");
    QDir().mkpath(quiet);
    const RipRun none = Rip({"--image", silent, "--tracks", "0", "--out", quiet});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_TRUE(none.err.contains("the disc has no hidden track before track 1")) << none.err.toStdString();
    settings::WriteLogAndCue.Write(0);
    EXPECT_EQ(Rip({"--image", silent, "--tracks", "all", "--mode", "wav", "--out", quiet}).exitCode, 0);
    EXPECT_EQ(QDir(quiet).entryList(QDir::Files), (QStringList{"KALVO01.wav", "KALVO02.wav"}));
}
