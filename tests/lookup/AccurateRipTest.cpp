// The AccurateRip database client against a loopback server: every kind of
// answer gives its line, the cache spares the second request, and with
// lookups off nothing is sent.
#include "common/AccurateRipFile.h"
#include "common/LoopbackHttpServer.h"
#include "common/TempProfile.h"
#include "lookup/AccurateRipLookup.h"
#include "settings/SettingsTable.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

using Kind = CLoopbackHttpServer::Kind;

const lookup::AccurateRipDisc kDisc{3, 0x0001a2b3, 0x00456789, 0x1f02a403};
constexpr uint32_t kV1[] = {0x11111111, 0x22222222, 0x33333333};
constexpr uint32_t kV2[] = {0xaaaaaaa1, 0xaaaaaaa2, 0xaaaaaaa3};

QByteArray Record(uint8_t confidence, const uint32_t* crcs)
{
    return ArRecord(kDisc.Id1, kDisc.Id2, kDisc.FreedbId,
                    {{confidence, crcs[0], 1}, {confidence, crcs[1], 2}, {confidence, crcs[2], 3}});
}

class AccurateRipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::AccurateRipUrl.Write(server.Url() + "/accuraterip/");
        QDir(lookup::AccurateRipCacheDir()).removeRecursively();
    }
    QByteArray Path() const { return "/accuraterip/" + lookup::AccurateRipPath(kDisc).toUtf8(); }
    // The disc line, then the line of each track.
    QStringList Lines()
    {
        lookup::CAccurateRipLookup ar(kDisc);
        QStringList l{ar.DiscLine()};
        for (int i = 0; i < 3; ++i)
            l << ar.TrackLine(i, kV1[i], kV2[i]);
        return l;
    }

    TempProfile profile;
    ScopedOnlineLookups online{3000};
    CLoopbackHttpServer server;
};

TEST_F(AccurateRipTest, PathFromTheIds)
{
    EXPECT_EQ(lookup::AccurateRipPath(kDisc), "3/b/2/dBAR-003-0001a2b3-00456789-1f02a403.bin");
}

TEST_F(AccurateRipTest, EachAnswerGivesItsLine)
{
    const uint32_t other[] = {0x0badf00d, 0x0badf00e, 0x0badf00f};
    const QString none;
    const QString v1 = "  AccurateRip database: accurate (confidence 7, v1)";
    const QString v2 = "  AccurateRip database: accurate (confidence 12, v2)";
    const QString no = "  AccurateRip database: not accurate (best confidence 9)";
    struct Case {
        const char* name;
        CLoopbackHttpServer::Route route;
        QStringList lines;
    } cases[] = {
        {"v1", {200, Record(7, kV1)}, {none, v1, v1, v1}},
        {"v2", {200, Record(12, kV2)}, {none, v2, v2, v2}},
        {"not accurate", {200, Record(9, other)}, {none, no, no, no}},
        // two pressings: the v1 record agrees, the more popular one does not
        {"two records", {200, Record(9, other) + Record(7, kV1)}, {none, v1, v1, v1}},
        {"a record of another disc only", {200, ArRecord(1, 2, 3, {{5, kV1[0], 0}})},
         {"AccurateRip database: a bad answer (the response holds no record of this disc)", none, none, none}},
        {"404", {404, "nothing"}, {"AccurateRip database: this disc is not in it", none, none, none}},
        {"server error", {503, "busy"}, {"AccurateRip database: not reached (the server answered 503)", none, none, none}},
        {"cut off", {200, Record(7, kV1).left(30)}, {"AccurateRip database: a bad answer (the response is cut off)", none, none, none}},
        {"garbage", {200, "<html><body>Service moved</body></html>"},
         {"AccurateRip database: a bad answer (the response is cut off)", none, none, none}},
        {"empty", {200, ""}, {"AccurateRip database: a bad answer (the response is empty)", none, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set(Path(), c.route);
        EXPECT_EQ(Lines(), c.lines);
        QDir(lookup::AccurateRipCacheDir()).removeRecursively();
    }
}

// A body shorter than its Content-Length, and a server that never answers.
TEST_F(AccurateRipTest, BrokenAndSilentConnections)
{
    server.Set(Path(), {200, Record(7, kV1), Kind::CutOff});
    QString line = Lines()[0];
    EXPECT_TRUE(line.startsWith("AccurateRip database: not reached (")) << line.toStdString();

    server.Set(Path(), {200, Record(7, kV1), Kind::Silent});
    lookup::SetLookupTimeoutMs(300);
    EXPECT_EQ(Lines(), (QStringList{"AccurateRip database: not reached (no answer in 0.3 s)", "", "", ""}));
}

TEST_F(AccurateRipTest, TheCacheSparesTheSecondRequest)
{
    server.Set(Path(), {200, Record(7, kV1) + Record(2, kV2)});
    Lines();
    EXPECT_TRUE(QFile::exists(lookup::AccurateRipCacheDir() + lookup::AccurateRipFileName(kDisc)));
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(server.Requests()[0].UserAgent.startsWith("KALVO/"));

    server.Set(Path(), {500, "gone"});
    EXPECT_EQ(Lines()[1], "  AccurateRip database: accurate (confidence 7, v1)");
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(AccurateRipTest, NoRequestWhenLookupsAreOff)
{
    server.Set(Path(), {200, Record(7, kV1)});
    settings::LookupEnabled.Write(0);
    EXPECT_EQ(Lines()[0], "AccurateRip database: not asked (lookups are off)");
    settings::LookupEnabled.Write(1);
    lookup::SetOffline(true);
    EXPECT_EQ(Lines()[0], "AccurateRip database: not asked (lookups are off)");
    lookup::SetOffline(false);
    EXPECT_EQ(server.Connections(), 0);
}

} // namespace
