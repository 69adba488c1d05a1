// Cue sheets as other rippers write them, each written here by hand in its
// style: Windows paths and names of another case, MODE2 data tracks, a data
// track no file holds, sessions, INDEX 02 and later, a first track other
// than 1, and their REM lines.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <functional>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"

namespace {

constexpr uint32_t kBlock = aspi::kBlockBytes;

// Blocks whose bytes tell where they come from: byte i of block b of a
// file is (seed + b * 7 + i) & 0xFF.
std::string Pattern(uint32_t blocks, uint32_t blockBytes, int seed)
{
    std::string bytes(size_t(blocks) * blockBytes, '\0');
    for (uint32_t b = 0; b < blocks; ++b)
        for (uint32_t i = 0; i < blockBytes; ++i)
            bytes[size_t(b) * blockBytes + i] = static_cast<char>((seed + b * 7 + i) & 0xFF);
    return bytes;
}

std::string Wave(const std::string& pcm)
{
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    const std::string fmt = std::string("\x01\x00\x02\x00", 4) + le32(44100) + le32(176400) + std::string("\x04\x00\x10\x00", 4);
    return "RIFF" + le32(uint32_t(4 + 8 + fmt.size() + 8 + pcm.size())) + "WAVEfmt " + le32(16) + fmt + "data" +
           le32(uint32_t(pcm.size())) + pcm;
}

class PeerCueSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        QDir(m_dir.path()).mkpath("Folder");
        Write("Folder/01 - a.wav", Wave(Pattern(100, kBlock, 1)));
        Write("cdda.bin", Pattern(300, kBlock, 2));
        Write("vcd.bin", Pattern(40, 2336, 3));
        Write("iso.bin", Pattern(30, 2048, 4));
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream out(m_dir.path().toStdString() + "/" + name, std::ios::binary);
        out << bytes;
    }
    aspi::DiscPtr Load(const std::string& sheet, std::string& notes)
    {
        Write("sheet.cue", sheet);
        return aspi::LoadCueSheet(m_dir.path().toStdString() + "/sheet.cue", &notes);
    }
    QTemporaryDir m_dir;
};

std::vector<uint8_t> Blocks(const aspi::CDiscImage& d, uint32_t lba, uint32_t count)
{
    std::vector<uint8_t> out(size_t(count) * kBlock);
    EXPECT_TRUE(d.ReadBlocks(lba, count, out.data())) << lba;
    return out;
}

bool SameBytes(const std::vector<uint8_t>& a, const std::string& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

TEST_F(PeerCueSheet, SheetsOfOtherRippersLoad)
{
    struct Case {
        const char* style;
        const char* sheet;
        std::function<void(const aspi::CDiscImage&, const std::string& notes)> check;
    };
    const Case cases[] = {
        {"a Windows path and a name of another case",
         "REM GENRE Rock\r\nREM DATE 1999\r\nREM DISCID 0A03E803\r\nREM COMMENT \"ExactAudioCopy v1.6\"\r\n"
         "FILE \"Folder\\01 - a.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
         "FILE \"CDDA.BIN\" BINARY\r\n  TRACK 02 AUDIO\r\n    REM anything\r\n    INDEX 01 00:00:00\r\n",
         [](const aspi::CDiscImage& d, const std::string& notes) {
             EXPECT_EQ(notes, "");
             ASSERT_EQ(d.m_Tracks.size(), 2u);
             EXPECT_EQ(d.m_Tracks[1].m_Start, 100u);
             EXPECT_EQ(d.m_LeadOut, 400u);
             EXPECT_TRUE(SameBytes(Blocks(d, 0, 100), Pattern(100, kBlock, 1)));
             EXPECT_TRUE(SameBytes(Blocks(d, 100, 300), Pattern(300, kBlock, 2)));
         }},
        {"a drive letter of another machine: the file beside the sheet",
         "FILE \"C:\\Rips\\Disc\\cdda.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n",
         [](const aspi::CDiscImage& d, const std::string&) { EXPECT_EQ(d.m_LeadOut, 300u); }},
        {"MODE2/2352, INDEX 02 and 03 kept, tracks 04 and 05",
         "FILE \"cdda.bin\" BINARY\n  TRACK 04 AUDIO\n    INDEX 01 00:00:00\n    INDEX 02 00:01:00\n"
         "    INDEX 03 00:01:50\n  TRACK 05 MODE2/2352\n    INDEX 01 00:02:00\n",
         [](const aspi::CDiscImage& d, const std::string&) {
             ASSERT_EQ(d.m_Tracks.size(), 2u);
             EXPECT_EQ(d.m_Tracks[0].m_Number, 4);
             EXPECT_EQ(d.m_Tracks[1].m_Number, 5);
             EXPECT_EQ(d.m_Tracks[0].m_Indexes, (std::vector<uint32_t>{75, 125}));
             EXPECT_EQ(d.m_Tracks[0].IndexAt(124), 2);
             EXPECT_EQ(d.m_Tracks[0].IndexAt(125), 3);
             EXPECT_FALSE(d.m_Tracks[1].m_Audio);
             EXPECT_EQ(d.m_Tracks[1].m_Control, 0x04);
             EXPECT_EQ(d.m_Tracks[1].m_Start, 150u);
         }},
        {"REM SESSION 02 and a MODE2/2336 file",
         "REM SESSION 01\nFILE \"cdda.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "REM SESSION 02\nFILE \"vcd.bin\" BINARY\n  TRACK 02 MODE2/2336\n    INDEX 01 00:00:00\n",
         [](const aspi::CDiscImage& d, const std::string&) {
             ASSERT_EQ(d.m_Tracks.size(), 2u);
             EXPECT_EQ(d.m_Tracks[1].m_Index0, 300u);
             EXPECT_EQ(d.m_Tracks[1].m_Start, 300u + aspi::kSessionGap);
             EXPECT_EQ(d.LastSessionFirstTrack(), 1);
             EXPECT_EQ(d.m_LeadOut, 300u + aspi::kSessionGap + 40);
             // the raw block: sync, header (MSF of the block, mode 2), the stored 2336 bytes
             const std::vector<uint8_t> b = Blocks(d, d.m_Tracks[1].m_Start + 1, 1);
             EXPECT_EQ(b[0], 0x00);
             EXPECT_EQ(b[1], 0xFF);
             EXPECT_EQ(b[11], 0x00);
             EXPECT_EQ(b[15], 0x02);
             EXPECT_TRUE(std::string(b.begin() + 16, b.end()) == Pattern(2, 2336, 3).substr(2336));
         }},
        {"a MODE1/2048 file after the audio, in the same session",
         "FILE \"cdda.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
         "FILE \"iso.bin\" BINARY\n  TRACK 02 MODE1/2048\n    INDEX 01 00:00:00\n",
         [](const aspi::CDiscImage& d, const std::string&) {
             ASSERT_EQ(d.m_Tracks.size(), 2u);
             EXPECT_EQ(d.m_Tracks[1].m_Start, 300u);
             EXPECT_EQ(d.m_LeadOut, 330u);
             const std::vector<uint8_t> b = Blocks(d, 329, 1);
             EXPECT_EQ(b[15], 0x01);
             EXPECT_TRUE(std::string(b.begin() + 16, b.begin() + 16 + 2048) == Pattern(30, 2048, 4).substr(29 * 2048));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        std::string notes;
        const aspi::DiscPtr disc = Load(c.sheet, notes);
        ASSERT_TRUE(disc) << notes;
        c.check(*disc, notes);
    }
}

TEST_F(PeerCueSheet, ADataTrackNoFileHoldsIsListedAndUnreadable)
{
    const char* sheets[] = {
        // the placeholder line alone
        "FILE \"cdda.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 MODE1/2352\n",
        // with an index the audio file does not reach
        "FILE \"cdda.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 MODE1/2352\n    INDEX 01 59:00:00\n",
        // of another block size than the audio's file
        "FILE \"cdda.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 MODE2/2336\n    INDEX 01 00:04:00\n",
    };
    for (const char* sheet : sheets) {
        SCOPED_TRACE(sheet);
        std::string notes;
        const aspi::DiscPtr d = Load(sheet, notes);
        ASSERT_TRUE(d) << notes;
        ASSERT_EQ(d->m_Tracks.size(), 2u);
        EXPECT_TRUE(d->m_Tracks[0].m_Audio);
        EXPECT_FALSE(d->m_Tracks[1].m_Audio);
        // after the audio session, as on an enhanced CD
        EXPECT_EQ(d->m_Tracks[1].m_Start, 300u + aspi::kSessionGap);
        EXPECT_EQ(d->m_LeadOut, d->m_Tracks[1].m_Start + 150);
        std::vector<uint8_t> block(kBlock);
        EXPECT_FALSE(d->ReadBlocks(d->m_Tracks[1].m_Start, 1, block.data()));
        EXPECT_TRUE(d->ReadBlocks(299, 1, block.data()));
        EXPECT_NE(notes.find("track 2 is a data track that no file holds"), std::string::npos) << notes;
    }
}
