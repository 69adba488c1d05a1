// kalvo-rip's lookups from outside: the disc ids in --list, the AccurateRip
// database's verdict in the log of a rip and in verify (from the cache), and
// no connection at all when lookups are off.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/AccurateRipFile.h"
#include "common/LoopbackHttpServer.h"
#include "common/MusicBrainzAnswer.h"
#include "common/OffsetTestDisc.h"
#include "lookup/DiscIds.h"
#include "lookup/AccurateRipLookup.h"
#include "extraction/OffsetDetection.h"
#include "extraction/RipChecksums.h"

#include <QSettings>
#include <cstring>
#include "common/TempProfile.h"
#include "settings/SettingsTable.h"

namespace {

struct RipRun {
    int exitCode = -1;
    QString out, err;
};

class LookupRipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
        settings::AccurateRipUrl.Write(server.Url());
        settings::MusicBrainzUrl.Write(server.Url());
        image = aspi::MakeGeneratedDisc(3, 150);
        cue = dir.filePath("disc.cue");
        std::string error;
        ASSERT_EQ(aspi::WriteCueSheet(*image, cue.toStdString(), &error), 0) << error;
    }
    // online: without the test main's KALVO_OFFLINE; preload: with the
    // connect() recorder.
    RipRun Rip(const QStringList& args, bool online, bool preload = false)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", profile.Path());
        if (online)
            env.remove("KALVO_OFFLINE");
        if (preload) {
            env.insert("LD_PRELOAD", KALVO_NOCONNECT);
            // Under AddressSanitizer the recorder comes before its runtime; that is fine here.
            const QString asan = env.value("ASAN_OPTIONS");
            env.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "verify_asan_link_order=0");
            env.insert("KALVO_CONNECT_LOG", dir.filePath("connects"));
        }
        p.setProcessEnvironment(env);
        p.start(KALVO_RIP, args);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    QString Out(const char* name)
    {
        const QString folder = dir.filePath(name);
        QDir().mkpath(folder);
        return folder;
    }
    static QString Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    TempProfile profile;
    CLoopbackHttpServer server;
    QTemporaryDir dir;
    aspi::DiscPtr image;
    QString cue;
};

TEST_F(LookupRipTest, TheDatabaseVouchesForTheRipAndVerifyNeedsNoNetwork)
{
    const QString offline = Out("offline");
    const RipRun first = Rip({"--image", cue, "--mode", "wav", "--out", offline}, false);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QString log = Read(offline + "/Unknown Title.log");
    EXPECT_TRUE(log.contains("\nAccurateRip database: not asked (lookups are off)\n")) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("\nMusicBrainz disc id: [A-Za-z0-9._-]{27}-\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression("\nCTDB TOC id: [A-Za-z0-9._-]{28}\n"))) << log.toStdString();

    // The database's file, built from the ids and checksums of the first log:
    // tracks 1 and 3 as others ripped them, track 2 differs.
    const auto id = QRegularExpression("AccurateRip id: (\\d{3})-(\\w{8})-(\\w{8})-(\\w{8})").match(log);
    ASSERT_TRUE(id.hasMatch());
    std::vector<ArTestEntry> tracks;
    for (const auto& m : QRegularExpression("AccurateRip v1: (\\w{8})").globalMatch(log))
        tracks.push_back({5, m.captured(1).toUInt(nullptr, 16), 0});
    ASSERT_EQ(tracks.size(), 3u);
    tracks[1].Crc ^= 1;
    const uint32_t id1 = id.captured(2).toUInt(nullptr, 16);
    const QString name = "dBAR-" + id.captured(1) + "-" + id.captured(2) + "-" + id.captured(3) + "-" + id.captured(4) + ".bin";
    const QString hex = id.captured(2);
    server.Set(QString("/%1/%2/%3/%4").arg(hex[7]).arg(hex[6]).arg(hex[5]).arg(name).toUtf8(),
               {200, ArRecord(id1, id.captured(3).toUInt(nullptr, 16), id.captured(4).toUInt(nullptr, 16), tracks)});

    const QString online = Out("online");
    const RipRun second = Rip({"--image", cue, "--mode", "wav", "--out", online}, true);
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    const QString checked = Read(online + "/Unknown Title.log");
    EXPECT_EQ(checked.count("  AccurateRip database: accurate (confidence 5, v1)\n"), 2) << checked.toStdString();
    EXPECT_TRUE(checked.contains("Track 02\n") &&
                checked.section("Track 02\n", 1).section("Track 03", 0, 0).contains("  AccurateRip database: not accurate (best confidence 5)\n"))
        << checked.toStdString();
    // (the other request asks MusicBrainz for titles)
    const auto databaseRequests = [&] {
        std::vector<CLoopbackHttpServer::Request> r;
        for (const auto& x : server.Requests())
            if (x.Path.endsWith(".bin"))
                r.push_back(x);
        return r;
    };
    ASSERT_EQ(databaseRequests().size(), 1u);
    EXPECT_TRUE(databaseRequests()[0].UserAgent.startsWith("KALVO/"));

    // verify reads the database's answer from the cache
    server.Set(databaseRequests()[0].Path, {500, "gone"});
    const RipRun verify = Rip({"--image", cue, "--verify", online + "/Unknown Title.log"}, true);
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    EXPECT_EQ(verify.out, "Track 01: same\n  AccurateRip database: accurate (confidence 5, v1)\n"
                          "Track 02: same\n  AccurateRip database: not accurate (best confidence 5)\n"
                          "Track 03: same\n  AccurateRip database: accurate (confidence 5, v1)\n"
                          "Every track is the same.\n");
    EXPECT_EQ(databaseRequests().size(), 1u);
}

TEST_F(LookupRipTest, ListShowsTheDiscIds)
{
    const RipRun list = Rip({"--image", cue, "--list"}, false);
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    for (const char* line : {"    AccurateRip id: 003-", "    freedb id: ", "    MusicBrainz disc id: ",
                             "    MusicBrainz submission: http", "    CTDB TOC id: "})
        EXPECT_TRUE(list.out.contains(line)) << line << "\n" << list.out.toStdString();
}

// Every connect() the program tries is recorded: none with lookups off,
// one (refused, and the rip goes on) with them on.
TEST_F(LookupRipTest, LookupsOffMeanNoConnectionAttempt)
{
    struct Case {
        const char* name;
        bool enabled;
        QStringList extra;
        bool connects;
    } cases[] = {
        {"Enabled=0", false, {}, false},
        {"--offline", true, {"--offline"}, false},
        {"on", true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.filePath("connects"));
        settings::LookupEnabled.Write(c.enabled ? 1 : 0);
        const QString out = Out(c.name);
        const RipRun run = Rip(QStringList{"--image", cue, "--mode", "wav", "--out", out} + c.extra, true, true);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(QFile::exists(dir.filePath("connects")), c.connects);
        const QString log = Read(out + "/Unknown Title.log");
        EXPECT_TRUE(log.contains(c.connects ? "AccurateRip database: not reached (" : "AccurateRip database: not asked (lookups are off)"))
            << log.toStdString();
    }
    EXPECT_EQ(server.Connections(), 0);
}

} // namespace

namespace {

// The generated disc's MusicBrainz request, as the service's path.
QByteArray MbPath()
{
    const QString id = lookup::ComputeLookupIds({{0, true}, {150, true}, {300, true}}, 450).MusicBrainzId;
    return "/ws/2/discid/" + id.toUtf8() + "?inc=artist-credits+recordings+isrcs&fmt=json";
}

QString MbId() { return lookup::ComputeLookupIds({{0, true}, {150, true}, {300, true}}, 450).MusicBrainzId; }

QStringList Tags(const QString& path)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "format_tags", "-of", "default=noprint_wrappers=1:nokey=0", path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {"<ffprobe failed>"};
    QStringList tags = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    for (QString& t : tags)
        t.remove(QRegularExpression("^TAG:"));
    tags = tags.filter(QRegularExpression("^(?!encoder=|REPLAYGAIN_)"));   // those have tests of their own
    tags.sort();
    return tags;
}

const MbTestRelease kCompilation{"rel-1", "Summer Hits", "Various Artists", "2003-06-01", "DE", "4011222333444",
                                 {{"Sun", "Ana", "DEA110300001"}, {"Sea", "Bo", ""}, {"Sand", "", "DEA110300003"}}};

} // namespace

// One release with an artist per track: its titles name the files, the
// tags carry the per-track and album artists, the date, the ISRC and the
// ids, and --store-titles keeps the titles for the next run, which then
// needs no lookup.
TEST_F(LookupRipTest, OneReleaseGivesTitlesAndTags)
{
    server.Set(MbPath(), {200, MbAnswer(MbId(), {kCompilation})});
    const QString flac = Out("flac");
    const RipRun flacRun = Rip({"--image", cue, "--mode", "flac", "--tracks", "2", "--out", flac}, true);
    ASSERT_EQ(flacRun.exitCode, 0) << flacRun.err.toStdString();
    const QStringList comments = Tags(flac + "/Sea.flac");
    for (const char* c : {"album_artist=Various Artists", "artist=Bo", "date=2003-06-01", "MUSICBRAINZ_ALBUMID=rel-1",
                          "MUSICBRAINZ_TRACKID=recording-rel-1-2"})
        EXPECT_TRUE(comments.contains(c, Qt::CaseInsensitive)) << c << "\n" << comments.join('\n').toStdString();

    const QString out = Out("mb");
    const RipRun run = Rip({"--image", cue, "--mode", "mp3", "--tracks", "1,3", "--out", out, "--verbose", "--store-titles"}, true);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("Titles from MusicBrainz\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Disc: Various Artists / Summer Hits\n")) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Titles stored in cdplayer.ini\n"));
    EXPECT_EQ(QDir(out).entryList({"*.mp3"}, QDir::Files), (QStringList{"Sand.mp3", "Sun.mp3"}));
    EXPECT_EQ(Tags(out + "/Sun.mp3"),
              (QStringList{"MusicBrainz Album Artist Id=artist-various artists", "MusicBrainz Album Id=rel-1",
                           "MusicBrainz Disc Id=" + MbId(), "MusicBrainz Track Id=recording-rel-1-1", "TSRC=DEA110300001",
                           "album=Summer Hits", "album_artist=Various Artists", "artist=Ana", "date=2003-06-01",
                           "title=Sun", "track=1/3"}));
    EXPECT_TRUE(Tags(out + "/Sand.mp3").contains("artist=Various Artists"));
    EXPECT_TRUE(server.Requests().at(0).UserAgent.startsWith("KALVO/1.")) << server.Requests().at(0).UserAgent.toStdString();

    // the next run takes them from cdplayer.ini, without asking
    const size_t asked = server.Requests().size();
    const RipRun again = Rip({"--image", cue, "--mode", "wav", "--tracks", "2", "--out", Out("again"), "--verbose"}, true);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains("Titles from cdplayer.ini\n")) << again.out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("again/Sea.wav")));
    EXPECT_EQ(server.Requests().size(), asked);
}

TEST_F(LookupRipTest, SeveralReleasesAreListedUntilOneIsChosen)
{
    MbTestRelease other = kCompilation;
    other.id = "rel-2";
    other.title = "Summer Hits (Club Edition)";
    other.country = "AT";
    other.media = 2;
    server.Set(MbPath(), {200, MbAnswer(MbId(), {kCompilation, other})});
    const QString out = Out("several");
    const RipRun listed = Rip({"--image", cue, "--mode", "wav", "--out", out}, true);
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_TRUE(listed.out.contains("MusicBrainz knows 2 releases of this disc:\n"
                                    "  1  Various Artists / Summer Hits, 2003-06-01, DE, barcode 4011222333444, 1 disc\n"
                                    "  2  Various Artists / Summer Hits (Club Edition), 2003-06-01, AT, barcode 4011222333444, disc 1 of 2\n"))
        << listed.out.toStdString();
    EXPECT_TRUE(listed.err.contains("choose one with --release N")) << listed.err.toStdString();
    EXPECT_TRUE(QDir(out).entryList(QDir::Files).isEmpty());

    const RipRun chosen = Rip({"--image", cue, "--mode", "wav", "--tracks", "1", "--out", out, "--release", "2"}, true);
    ASSERT_EQ(chosen.exitCode, 0) << chosen.err.toStdString();
    EXPECT_TRUE(chosen.out.contains("Disc: Various Artists / Summer Hits (Club Edition)\n")) << chosen.out.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"Sun.wav"});

    const RipRun missing = Rip({"--image", cue, "--mode", "wav", "--out", out, "--release", "3"}, true);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("there is no release 3")) << missing.err.toStdString();
}

// No release, or no answer: one line, and the rip goes on with the titles it has.
TEST_F(LookupRipTest, NoReleaseSaysSoAndTheRipGoesOn)
{
    struct Case {
        const char* name;
        CLoopbackHttpServer::Route route;
        const char* line;
    } cases[] = {
        {"404", {404, R"({"error": "Not found"})"}, "MusicBrainz: no release of this disc\n"},
        {"no releases", {200, MbAnswer(MbId(), {})}, "MusicBrainz: no release of this disc\n"},
        {"garbage", {200, "<html>"}, "MusicBrainz: a bad answer (the answer is not MusicBrainz's JSON)\n"},
        {"server error", {502, "bad gateway"}, "MusicBrainz: not reached (the server answered 502)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set(MbPath(), c.route);
        const QString out = Out(c.name);
        const RipRun run = Rip({"--image", cue, "--mode", "wav", "--tracks", "1", "--out", out}, true);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.contains(c.line)) << run.out.toStdString();
        EXPECT_EQ(QDir(out).entryList(QDir::Files), QStringList{"KALVO01.wav"});
    }
}

// Virtual drives that read 6, -472 and 667 samples off: the offset found
// is the drive's, and --save stores it as the drive's ReadOffset.
TEST_F(LookupRipTest, FindOffsetTellsTheDrivesReadOffset)
{
    const OffsetTestDisc disc;
    const QString noise = disc.Write(dir.path());
    ASSERT_FALSE(noise.isEmpty());
    server.Set(disc.Path(), {200, disc.Response()});
    for (const int offset : {6, -472, 667}) {
        SCOPED_TRACE(offset);
        QFile ini(profile.ConfigDir() + "virtual-drives.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QString("[Drive1]\nimage=%1\nReadOffset=%2\n").arg(noise).arg(offset).toUtf8());
        ini.close();
        const RipRun run = Rip({"--find-offset", "--save"}, true);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString() << run.out.toStdString();
        const QString sign = offset > 0 ? "+" : "";
        EXPECT_TRUE(run.out.startsWith(QString("Read offset %1%2: frame 450 matches on 3 of 3 tracks (confidence 3); "
                                               "the tracks' checksums match\n").arg(sign).arg(offset)))
            << run.out.toStdString();
        EXPECT_TRUE(run.out.contains(QString("ReadOffset=%1 stored for drive D:").arg(offset))) << run.out.toStdString();
        QSettings stored(profile.Path() + "/BRELLWICK/KALVO.conf", QSettings::IniFormat);
        std::vector<int> values;   // a DWORD, as the profile keeps every number
        for (const QString& key : stored.allKeys())
            if (key.endsWith("/ReadOffset"))
                values.push_back(static_cast<int>(static_cast<uint32_t>(stored.value(key).toLongLong())));
        EXPECT_EQ(values, std::vector<int>{offset});

        // ripped through the stored offset, every track is as the database has it
        const QString out = Out(qPrintable(QString("rip%1").arg(offset)));
        const RipRun rip = Rip({"--mode", "wav", "--out", out}, true);
        ASSERT_EQ(rip.exitCode, 0) << rip.err.toStdString();
        const QString log = Read(out + "/Unknown Title.log");
        EXPECT_EQ(log.count("  AccurateRip database: accurate (confidence 3, v1)\n"), 3) << log.toStdString();
    }

    // a disc the database does not hold
    server.Set(disc.Path(), {404, ""});
    QDir(profile.Path() + "/.cache").removeRecursively();
    const RipRun unknown = Rip({"--image", noise, "--find-offset"}, true);
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_TRUE(unknown.err.contains("can't find the offset without the database: AccurateRip database: this disc is not in it"))
        << unknown.err.toStdString();
}

// Titles from the network name files by the same rules as typed ones: no
// path leaves the folder, control characters never reach a name.
TEST_F(LookupRipTest, TitlesFromTheServiceStayInsideTheFolder)
{
    const MbTestRelease hostile{"rel-x", "../../Disc", "A/B", "", "", "",
                                {{"../../../escape", "", ""}, {"x/../../y", "", ""}, {"bell\x07ring", "", ""}}};
    server.Set(MbPath(), {200, MbAnswer(MbId(), {hostile})});
    const QString out = Out("hostile");
    const RipRun run = Rip({"--image", cue, "--mode", "wav", "--out", out}, true);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList files = QDir(out).entryList(QDir::Files);
    EXPECT_EQ(files.size(), 5) << files.join(", ").toStdString();   // three tracks, the log and the cue sheet
    for (const QString& f : files)
        EXPECT_FALSE(f.contains('/') || f.contains(QChar(7))) << f.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).filter("escape").size(), 0);
    EXPECT_FALSE(QFile::exists(dir.path() + "/../escape.wav"));
}
