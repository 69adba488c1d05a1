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
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(server.Requests()[0].UserAgent.startsWith("KALVO/"));

    // verify reads the database's answer from the cache
    server.Set(server.Requests()[0].Path, {500, "gone"});
    const RipRun verify = Rip({"--image", cue, "--verify", online + "/Unknown Title.log"}, true);
    EXPECT_EQ(verify.exitCode, 0) << verify.err.toStdString();
    EXPECT_EQ(verify.out, "Track 01: same\n  AccurateRip database: accurate (confidence 5, v1)\n"
                          "Track 02: same\n  AccurateRip database: not accurate (best confidence 5)\n"
                          "Track 03: same\n  AccurateRip database: accurate (confidence 5, v1)\n"
                          "Every track is the same.\n");
    EXPECT_EQ(server.Requests().size(), 1u);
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
