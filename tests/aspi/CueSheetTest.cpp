// .cue/.bin images: the demo-disc tool's round trip, cue features, and
// malformed sheets.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/wait.h>
#include <cstring>
#include <functional>
#include <iterator>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>

#include "AspiTestUtil.h"
#include "aspi/virtual/DiscImage.h"
#include "platform/Library.h"

namespace {

using Bytes = std::vector<uint8_t>;

void ExpectSameDisc(const aspi::CDiscImage& a, const aspi::CDiscImage& b)
{
    ASSERT_EQ(a.m_Tracks.size(), b.m_Tracks.size());
    for (size_t i = 0; i < a.m_Tracks.size(); ++i) {
        EXPECT_EQ(a.m_Tracks[i].m_Number, b.m_Tracks[i].m_Number) << i;
        EXPECT_EQ(a.m_Tracks[i].m_Audio, b.m_Tracks[i].m_Audio) << i;
        EXPECT_EQ(a.m_Tracks[i].m_Control, b.m_Tracks[i].m_Control) << i;
        EXPECT_EQ(a.m_Tracks[i].m_Index0, b.m_Tracks[i].m_Index0) << i;
        EXPECT_EQ(a.m_Tracks[i].m_Start, b.m_Tracks[i].m_Start) << i;
    }
    ASSERT_EQ(a.m_LeadOut, b.m_LeadOut);
    Bytes x(1000 * aspi::kBlockBytes), y(x.size());
    for (uint32_t lba = 0; lba < a.m_LeadOut; lba += 1000) {
        const uint32_t n = std::min<uint32_t>(1000, a.m_LeadOut - lba);
        ASSERT_TRUE(a.ReadBlocks(lba, n, x.data()));
        ASSERT_TRUE(b.ReadBlocks(lba, n, y.data()));
        ASSERT_TRUE(x == y) << "blocks from " << lba;
    }
}

Bytes Toc(aspi::DiscPtr disc)
{
    aspi::CVirtualHost host;
    host.AddDrive(std::move(disc));
    aspi::CScopedConfiguration config(host);
    CRequest r;
    EXPECT_EQ(r.Run({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 804), SS_COMP);
    return r.Data(4 + 8 * (r.m_Buf[3] - r.m_Buf[2] + 2));
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

class CueSheet : public ::testing::Test {
protected:
    std::string Path(const char* name) const { return m_dir.path().toStdString() + "/" + name; }
    QTemporaryDir m_dir;
};

TEST_F(CueSheet, DemoDiscRoundTrip)
{
    aspi::DiscPtr demo = aspi::MakeDemoDisc(true);
    std::string error;
    ASSERT_EQ(aspi::WriteCueSheet(*demo, Path("demo.cue"), &error), 0) << error;
    aspi::DiscPtr loaded = aspi::LoadCueSheet(Path("demo.cue"), &error);
    ASSERT_TRUE(loaded) << error;
    ExpectSameDisc(*demo, *loaded);
    EXPECT_EQ(Toc(demo), Toc(loaded));
    EXPECT_FALSE(loaded->m_Tracks[4].m_PregapStored) << "the session gap is a PREGAP, not file data";
}

TEST_F(CueSheet, ToolWritesAGeneratedDiscThatLoadsBack)
{
    const std::string tool = platform::ExecutableDir() + "kalvo-mkdisc";
    const std::string cmd = "'" + tool + "' --tracks 3 --seconds 2 --data-seconds 1 '" + Path("gen.cue") + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string error;
    aspi::DiscPtr loaded = aspi::LoadCueSheet(Path("gen.cue"), &error);
    ASSERT_TRUE(loaded) << error;
    ExpectSameDisc(*aspi::MakeGeneratedDisc(3, 150, 75), *loaded);

    const std::string demo = "'" + tool + "' '" + Path("demo.cue") + "' >/dev/null";
    ASSERT_EQ(std::system(demo.c_str()), 0);
    loaded = aspi::LoadCueSheet(Path("demo.cue"), &error);
    ASSERT_TRUE(loaded) << error;
    ExpectSameDisc(*aspi::MakeDemoDisc(false), *loaded);

    for (const char* args : {"--tracks 0 --seconds 2", "--tracks 2 --seconds 2 --data"}) {
        // --data is the demo disc's data track: a generated disc is not
        // written silently without the data track asked for
        const std::string bad = "'" + tool + "' " + args + " '" + Path("x.cue") + "' 2>/dev/null";
        EXPECT_NE(std::system(bad.c_str()), 0) << args;
        EXPECT_FALSE(std::ifstream(Path("x.cue")).good()) << args;
    }
    // --help is no usage error: the text on standard output, status 0
    const std::string help = "'" + tool + "' --help >'" + Path("help.txt") + "' 2>/dev/null";
    EXPECT_EQ(std::system(help.c_str()), 0);
    std::ifstream text(Path("help.txt"));
    std::string first;
    std::getline(text, first);
    EXPECT_EQ(first.rfind("usage: kalvo-mkdisc", 0), 0u) << first;
}

TEST_F(CueSheet, SeveralFilesPregapFlagsAndCodes)
{
    std::string a(100 * aspi::kBlockBytes, '\x11'), b(100 * aspi::kBlockBytes, '\x22');
    WriteFile(Path("a.bin"), a);
    WriteFile(Path("b b.bin"), b);
    WriteFile(Path("disc.cue"),
              "REM a comment\r\n"
              "CATALOG 0123456789012\r\n"
              "PERFORMER \"Someone\"\r\n"
              "FILE \"a.bin\" BINARY\r\n"
              "  TRACK 01 AUDIO\r\n"
              "    FLAGS DCP PRE\r\n"
              "    ISRC USABC9912345\r\n"
              "    INDEX 01 00:00:00\r\n"
              "  TRACK 02 AUDIO\r\n"
              "    INDEX 00 00:01:00\r\n"
              "FILE \"b b.bin\" BINARY\r\n"
              "    INDEX 01 00:00:00\r\n"
              "  TRACK 03 AUDIO\r\n"
              "    PREGAP 00:00:30\r\n"
              "    INDEX 01 00:00:50\r\n");
    std::string error;
    aspi::DiscPtr disc = aspi::LoadCueSheet(Path("disc.cue"), &error);
    ASSERT_TRUE(disc) << error;
    ASSERT_EQ(disc->m_Tracks.size(), 3u);
    EXPECT_EQ(disc->m_Tracks[0].m_Control, 0x03);
    EXPECT_EQ(disc->m_Tracks[1].m_Index0, 75u);
    EXPECT_EQ(disc->m_Tracks[1].m_Start, 100u);
    EXPECT_EQ(disc->m_Tracks[2].m_Index0, 150u);
    EXPECT_EQ(disc->m_Tracks[2].m_Start, 180u);
    EXPECT_EQ(disc->m_LeadOut, 230u);
    Bytes block(aspi::kBlockBytes);
    const struct {
        uint32_t m_Lba;
        uint8_t m_Byte;
    } expect[] = {{0, 0x11}, {99, 0x11}, {100, 0x22}, {149, 0x22}, {150, 0}, {179, 0}, {180, 0x22}, {229, 0x22}};
    for (const auto& e : expect) {
        ASSERT_TRUE(disc->ReadBlocks(e.m_Lba, 1, block.data()));
        EXPECT_EQ(block[0], e.m_Byte) << e.m_Lba;
        EXPECT_EQ(block[2351], e.m_Byte) << e.m_Lba;
    }
    // catalogue number and ISRC through READ SUB-CHANNEL
    aspi::CVirtualHost host;
    host.AddDrive(disc);
    aspi::CScopedConfiguration config(host);
    CRequest r;
    ASSERT_EQ(r.Run({0x42, 0, 0x40, 2, 0, 0, 0, 0, 24, 0}, 24), SS_COMP);
    EXPECT_EQ(r.m_Buf[8], 0x80);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&r.m_Buf[9]), 13), "0123456789012");
    ASSERT_EQ(r.Run({0x42, 0, 0x40, 3, 0, 0, 1, 0, 24, 0}, 24), SS_COMP);
    EXPECT_EQ(r.m_Buf[5], 0x13);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&r.m_Buf[9]), 12), "USABC9912345");
}

TEST_F(CueSheet, MalformedSheetsGiveAClearMessage)
{
    WriteFile(Path("t.bin"), std::string(10 * aspi::kBlockBytes, '\0'));
    // a mono 44.1 kHz WAVE file: not audio a disc holds
    std::string mono("RIFF\0\0\0\0WAVEfmt \x10\0\0\0\x01\0\x01\0\x44\xAC\0\0\x88\x58\x01\0\x02\0\x10\0data\0\0\0\0", 44);
    WriteFile(Path("mono.wav"), mono);
    const struct {
        const char* m_Text;
        const char* m_Message;
    } cases[] = {
        {"TRACK 01 AUDIO\n", "line 1: TRACK before any FILE"},
        {"FILE \"none.bin\" BINARY\n", "line 1: cannot open"},
        {"FILE \"t.bin\" WAVE\n", "line 1: t.bin is not a RIFF WAVE file"},
        {"FILE \"mono.wav\" WAVE\n", "line 1: mono.wav is not 44.1 kHz 16-bit stereo PCM"},
        {"FILE \"t.bin\" MP3\n", "line 1: file type MP3 is not supported (BINARY or WAVE)"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 MODE2/2340\n", "line 2: track mode MODE2/2340 is not supported"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:01:00\n", "line 3: INDEX 01 00:01:00 lies beyond the end of the file"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:61:00\n", "line 3: INDEX needs a number and a time mm:ss:ff"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nTRACK 03 AUDIO\n", "line 4: track number 03 is out of order"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:05\nTRACK 02 AUDIO\nINDEX 01 00:00:02\n", "line 5: INDEX 01 00:00:02 goes backwards"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nTRACK 02 AUDIO\n", "line 3: track 1 has no INDEX 01"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\n", "the last track has no INDEX 01"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nPOSTGAP 00:02:00\n", "line 4: POSTGAP is not supported"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\nINDEX 00 00:00:01\n", "line 4: INDEX 00 must come first"},
        {"FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX x1 00:00:00\n", "line 3: index number x1 is out of range"},
        {"", "no tracks"},
        {"\x7f\x45\x4c\x46\x02\x01\x01\n\x00\x00\xff", ": not a cue sheet"},
    };
    for (const auto& c : cases) {
        WriteFile(Path("bad.cue"), c.m_Text);
        std::string error;
        EXPECT_EQ(aspi::LoadCueSheet(Path("bad.cue"), &error), nullptr) << c.m_Text;
        EXPECT_NE(error.find(c.m_Message), std::string::npos) << error;
        EXPECT_EQ(error.find(Path("bad.cue")), 0u) << error;
    }
    std::string error;
    EXPECT_EQ(aspi::LoadCueSheet(Path("missing.cue"), &error), nullptr);
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

TEST_F(CueSheet, BinaryFileIsNotACueSheet)
{
    // a NUL before any line end: the message must not stop there
    for (const std::string& bytes : {std::string("REM\0 junk", 9), std::string("\x1f\x8b\x08\x00\x00\x00", 6),
                                     std::string("FILE \"t.bin\" BINARY\r\nREM \x01\x02\r\n")}) {
        WriteFile(Path("image.cue"), bytes);
        std::string error;
        EXPECT_EQ(aspi::LoadCueSheet(Path("image.cue"), &error), nullptr);
        EXPECT_EQ(error, Path("image.cue") + ": not a cue sheet (it holds binary data)");
    }
}

// A .bin whose block n is filled with the byte n.
std::string NumberedBlocks(uint32_t blocks, size_t extra = 0)
{
    std::string bin;
    for (uint32_t b = 0; b < blocks; ++b)
        bin.append(aspi::kBlockBytes, static_cast<char>(b + 1));
    return bin + std::string(extra, '\x7f');
}

uint8_t FirstByte(const aspi::CDiscImage& disc, uint32_t lba)
{
    Bytes block(aspi::kBlockBytes);
    EXPECT_TRUE(disc.ReadBlocks(lba, 1, block.data())) << lba;
    return block[0];
}

TEST_F(CueSheet, PregapAndIndex00InOneTrack)
{
    // Track 2: three blocks of silence no file holds, then the file's part of
    // the pregap from index 0 on, then index 1.
    WriteFile(Path("t.bin"), NumberedBlocks(10));
    WriteFile(Path("t.cue"), "FILE \"t.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                             "  TRACK 02 AUDIO\n    PREGAP 00:00:03\n    INDEX 00 00:00:04\n    INDEX 01 00:00:06\n");
    std::string error;
    aspi::DiscPtr disc = aspi::LoadCueSheet(Path("t.cue"), &error);
    ASSERT_NE(disc, nullptr) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(disc->m_Tracks.size(), 2u);
    EXPECT_EQ(disc->m_Tracks[1].m_Index0, 4u) << "the pregap starts with its silence";
    EXPECT_EQ(disc->m_Tracks[1].m_Start, 9u);
    EXPECT_EQ(disc->m_LeadOut, 13u);
    const uint8_t expected[13] = {1, 2, 3, 4, 0, 0, 0, 5, 6, 7, 8, 9, 10};
    for (uint32_t lba = 0; lba < 13; ++lba)
        EXPECT_EQ(FirstByte(*disc, lba), expected[lba]) << lba;
    // and back out again, the same disc
    ASSERT_EQ(aspi::WriteCueSheet(*disc, Path("again.cue"), &error), 0) << error;
    aspi::DiscPtr again = aspi::LoadCueSheet(Path("again.cue"), &error);
    ASSERT_NE(again, nullptr) << error;
    ExpectSameDisc(*disc, *again);
}

TEST_F(CueSheet, BlocksBeforeTheFirstTrackAreWrittenBack)
{
    WriteFile(Path("t.bin"), NumberedBlocks(10));
    WriteFile(Path("t.cue"), "FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:02\nTRACK 02 AUDIO\nINDEX 01 00:00:05\n");
    std::string error;
    aspi::DiscPtr disc = aspi::LoadCueSheet(Path("t.cue"), &error);
    ASSERT_NE(disc, nullptr) << error;
    ASSERT_EQ(disc->m_Tracks[0].m_Start, 2u);
    ASSERT_EQ(aspi::WriteCueSheet(*disc, Path("out.cue"), &error), 0) << error;
    aspi::DiscPtr again = aspi::LoadCueSheet(Path("out.cue"), &error);
    ASSERT_NE(again, nullptr) << error;
    ExpectSameDisc(*disc, *again);
    EXPECT_EQ(FirstByte(*again, 0), 1);
}

// The blocks of a file before the INDEX 01 of its first track are that
// track's pregap, as if the sheet had INDEX 00 at the file's start; before
// a later track of the same file they stay the previous track's.
TEST_F(CueSheet, BlocksBeforeAFilesFirstIndex01AreItsTracksPregap)
{
    WriteFile(Path("a.bin"), NumberedBlocks(10));
    WriteFile(Path("b.bin"), NumberedBlocks(6));
    const std::string one = "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const struct {
        const char* name;
        std::string sheet;
        std::string same;   // the sheet written out in full, or empty
        size_t track;
        uint32_t index0, start;
    } cases[] = {
        {"track 1", "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:02\n  TRACK 02 AUDIO\n    INDEX 01 00:00:05\n",
         "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:02\n"
         "  TRACK 02 AUDIO\n    INDEX 01 00:00:05\n",
         0, 0, 2},
        {"track 1 after a PREGAP", "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    PREGAP 00:00:03\n    INDEX 01 00:00:02\n",
         "FILE \"a.bin\" BINARY\n  TRACK 01 AUDIO\n    PREGAP 00:00:03\n    INDEX 00 00:00:00\n    INDEX 01 00:00:02\n",
         0, 0, 5},
        {"a later track's own file", one + "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 01 00:00:02\n",
         one + "FILE \"b.bin\" BINARY\n  TRACK 02 AUDIO\n    INDEX 00 00:00:00\n    INDEX 01 00:00:02\n", 1, 10, 12},
        {"a later track of the same file", one + "  TRACK 02 AUDIO\n    INDEX 01 00:00:05\n", "", 1, 5, 5},
        {"a track that goes on in the next file",
         one + "  TRACK 02 AUDIO\n    INDEX 00 00:00:08\nFILE \"b.bin\" BINARY\n    INDEX 01 00:00:02\n", "", 1, 8, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("t.cue"), c.sheet);
        std::string error;
        aspi::DiscPtr disc = aspi::LoadCueSheet(Path("t.cue"), &error);
        ASSERT_NE(disc, nullptr) << error;
        ASSERT_GT(disc->m_Tracks.size(), c.track);
        EXPECT_EQ(disc->m_Tracks[c.track].m_Index0, c.index0);
        EXPECT_EQ(disc->m_Tracks[c.track].m_Start, c.start);
        EXPECT_EQ(disc->m_Tracks[c.track].IndexAt(c.index0), c.index0 < c.start ? 0 : 1);
        if (!c.same.empty()) {
            WriteFile(Path("same.cue"), c.same);
            aspi::DiscPtr same = aspi::LoadCueSheet(Path("same.cue"), &error);
            ASSERT_NE(same, nullptr) << error;
            ExpectSameDisc(*same, *disc);
            EXPECT_EQ(disc->m_Tracks[c.track].m_PregapStored, same->m_Tracks[c.track].m_PregapStored);
        }
        // written out and loaded back, the same disc
        QDir(m_dir.path()).remove("out.cue");
        QDir(m_dir.path()).remove("out.bin");
        ASSERT_EQ(aspi::WriteCueSheet(*disc, Path("out.cue"), &error), 0) << error;
        aspi::DiscPtr again = aspi::LoadCueSheet(Path("out.cue"), &error);
        ASSERT_NE(again, nullptr) << error;
        ExpectSameDisc(*disc, *again);
    }
}

TEST_F(CueSheet, PartialLastBlockIsReported)
{
    WriteFile(Path("t.bin"), NumberedBlocks(10, 100));
    WriteFile(Path("t.cue"), "FILE \"t.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    std::string error;
    aspi::DiscPtr disc = aspi::LoadCueSheet(Path("t.cue"), &error);
    ASSERT_NE(disc, nullptr) << error;
    EXPECT_EQ(disc->m_LeadOut, 10u);
    EXPECT_EQ(error, "t.bin is not a whole number of 2352-byte blocks: its last 100 bytes are left out");
}

TEST_F(CueSheet, PipeInsteadOfAFileIsRefusedWithoutWaiting)
{
    // Opening a pipe for reading waits for a writer: the sheet and its
    // image must be refused as files they are not, at once.
    WriteFile(Path("pipe.cue"), "FILE \"pipe.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    for (const char* name : {"pipe.bin", "sheet.cue"}) {
        ASSERT_EQ(::mkfifo(Path(name).c_str(), 0600), 0);
        const std::string cue = Path(std::string(name) == "pipe.bin" ? "pipe.cue" : name);
        std::string error;
        auto load = std::async(std::launch::async, [&] { return aspi::LoadCueSheet(cue, &error); });
        if (load.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
            ::close(::open(Path(name).c_str(), O_WRONLY | O_NONBLOCK));   // let it go
            load.wait();
            ADD_FAILURE() << name << ": the load waited for a writer";
            continue;
        }
        EXPECT_EQ(load.get(), nullptr) << name;
        EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
    }
}

TEST_F(CueSheet, UnreadableImageIsNotWrittenAsIfComplete)
{
    // Blocks that cannot be read, in a stored pregap and in a track: the
    // tool must fail, not leave a sheet that lists part of the disc.
    for (bool inPregap : {true, false}) {
        aspi::CDiscImage disc;
        aspi::CDiscTrack t1, t2;
        t1.m_Start = t1.m_Index0 = 0;
        t2.m_Number = 2;
        t2.m_Index0 = 10;
        t2.m_Start = 20;
        disc.m_Tracks = {t1, t2};
        disc.m_LeadOut = 30;
        auto readable = std::make_shared<aspi::CMemorySource>(Bytes(30 * aspi::kBlockBytes, 0));
        auto shortSource = std::make_shared<aspi::CMemorySource>(Bytes(aspi::kBlockBytes, 0));
        const uint32_t bad = inPregap ? 10 : 20;   // first block the short source should hold
        disc.m_Segments = {{0, bad, readable, 0}, {bad, 30 - bad, shortSource, 0}};
        std::string error;
        const std::string cue = Path(inPregap ? "pregap.cue" : "track.cue");
        EXPECT_EQ(aspi::WriteCueSheet(disc, cue, &error), -1) << inPregap;
        EXPECT_NE(error.find("cannot"), std::string::npos) << error;
        EXPECT_FALSE(std::ifstream(cue).good()) << "no sheet is left: " << inPregap;
        EXPECT_FALSE(std::ifstream(cue.substr(0, cue.size() - 4) + ".bin").good()) << "nor a part of the .bin";
    }
}

TEST(DemoDisc, SilenceAroundDistinctMusic)
{
    aspi::DiscPtr demo = aspi::MakeDemoDisc(false);
    ASSERT_EQ(demo->m_Tracks.size(), 4u);
    auto energy = [&](uint32_t lba, uint32_t count) {
        Bytes b(count * aspi::kBlockBytes);
        EXPECT_TRUE(demo->ReadBlocks(lba, count, b.data()));
        double sum = 0;
        for (size_t i = 0; i + 1 < b.size(); i += 2) {
            const int16_t s = static_cast<int16_t>(b[i] | (b[i + 1] << 8));
            sum += double(s) * s;
        }
        return sum / (b.size() / 2);
    };
    std::vector<Bytes> middles;
    for (size_t i = 0; i < demo->m_Tracks.size(); ++i) {
        const aspi::CDiscTrack& t = demo->m_Tracks[i];
        const uint32_t end = i + 1 < demo->m_Tracks.size() ? demo->m_Tracks[i + 1].m_Index0 : demo->m_LeadOut;
        EXPECT_EQ(energy(t.m_Index0, t.m_Start - t.m_Index0 + 40), 0.0) << "lead-in of track " << i + 1;
        EXPECT_EQ(energy(end - 40, 40), 0.0) << "tail of track " << i + 1;
        EXPECT_GT(energy(t.m_Start + 60, 60), 1e5) << "music in track " << i + 1;
        Bytes m(aspi::kBlockBytes);
        demo->ReadBlocks(t.m_Start + 100, 1, m.data());
        middles.push_back(m);
    }
    for (size_t i = 1; i < middles.size(); ++i)
        EXPECT_NE(middles[i], middles[0]);
    ExpectSameDisc(*demo, *aspi::MakeDemoDisc(false));   // deterministic
}

} // namespace

namespace {

// Runs kalvo-mkdisc through the shell (after `before`, such as a ulimit); its exit status.
int Mkdisc(const std::string& before, const std::string& args)
{
    const std::string tool = platform::ExecutableDir() + "kalvo-mkdisc";
    const std::string cmd = "sh -c \"" + before + "exec '" + tool + "' " + args + "\" >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST_F(CueSheet, ToolNeverReplacesAFileAndLeavesNothingWhenItCannotFinish)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string before;   // shell commands before the tool
        std::string out;      // the name given
        std::vector<std::string> left;   // the folder's files afterwards, with their contents ("" for the image)
    };
    const std::string outside = Path("outside");
    const Case cases[] = {
        {"a cue sheet of that name", [&] { WriteFile(Path("d.cue"), "mine"); }, "", "d.cue", {"d.cue=mine"}},
        {"an image of that name", [&] { WriteFile(Path("d.bin"), "mine"); }, "", "d.cue", {"d.bin=mine"}},
        {"a dangling link as the cue sheet", [&] { ::symlink(outside.c_str(), Path("d.cue").c_str()); }, "", "d.cue", {"d.cue"}},
        {"a name that is not .cue", [] {}, "", "d.txt", {}},
        {"a file-size limit: the image cannot be written whole", [] {}, "ulimit -f 64; ", "d.cue", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
        c.arrange();
        EXPECT_NE(Mkdisc(c.before, "--tracks 2 --seconds 2 '" + Path(c.out.c_str()) + "'"), 0);
        std::vector<std::string> left;
        for (const QString& name : QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
            const std::string n = name.toStdString();
            left.push_back(QFileInfo(m_dir.filePath(name)).isSymLink() ? n : n + "=" + ReadText(Path(n.c_str())));
        }
        EXPECT_EQ(left, c.left);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(outside)));
    }
    // With room, the same command writes both.
    EXPECT_EQ(Mkdisc("", "--tracks 2 --seconds 2 '" + Path("d.cue") + "'"), 0);
    EXPECT_TRUE(aspi::LoadCueSheet(Path("d.cue"), nullptr));
}

TEST_F(CueSheet, LineEndsOfEveryKindLoad)
{
    const std::string lf = "FILE \"t.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n";
    WriteFile(Path("t.bin"), std::string(150 * aspi::kBlockBytes, '\x01'));
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(end[0] == '\r' ? (end[1] ? "CR LF" : "CR") : "LF");
        std::string text = lf;
        for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + std::strlen(end)))
            text.replace(at, 1, end);
        WriteFile(Path("t.cue"), text);
        std::string error;
        const aspi::DiscPtr disc = aspi::LoadCueSheet(Path("t.cue"), &error);
        ASSERT_TRUE(disc) << error;
        ASSERT_EQ(disc->m_Tracks.size(), 2u);
        EXPECT_EQ(disc->m_Tracks[1].m_Start, 75u);
    }
}
