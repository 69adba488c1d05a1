// The virtual drive's answers, byte for byte, to the commands the program
// sends, and the sense data of the commands it refuses.
#include <gtest/gtest.h>

#include "AspiTestUtil.h"
#include "aspi/virtual/DiscImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

class CommandTable : public CVirtualDriveFixture {
protected:
    void SetUp() override { Use(aspi::MakeGeneratedDisc(12, 750)); }
};

Bytes Descriptor(uint8_t control, uint8_t track, uint32_t lba)
{
    return {0, control, track, 0, uint8_t(lba >> 24), uint8_t(lba >> 16), uint8_t(lba >> 8), uint8_t(lba)};
}

TEST_F(CommandTable, InquiryReportsPersonality)
{
    aspi::CPersonality p = aspi::PersonalityPreset("TOSHIBA");
    Use(aspi::MakeDemoDisc(), p);
    ASSERT_EQ(m_r.Run({0x12, 0, 0, 0, 56, 0}, 56), SS_COMP);
    const Bytes head = {0x05, 0x80, 0x02, 0x02, 31, 0, 0, 0x10};
    EXPECT_EQ(m_r.Data(8), head);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&m_r.m_Buf[8]), 28), "TOSHIBA CD-ROM XM-6201TA1037");
    EXPECT_EQ(m_r.m_Buf[36], 0xEE) << "only the 36 standard bytes are returned";
    EXPECT_EQ(m_r.m_Srb.SRB_TargStat, STATUS_GOOD);

    Use(aspi::MakeDemoDisc());
    ASSERT_EQ(m_r.Run({0x12, 0, 0, 0, 56, 0}, 56), SS_COMP);
    EXPECT_EQ(m_r.m_Buf[2], 0x00) << "the default drive is ATAPI/MMC";
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&m_r.m_Buf[8]), 28), "KALVO   VIRTUAL CD-ROM  1.0 ");
}

TEST_F(CommandTable, ReadTocOfAllAudioDisc)
{
    ASSERT_EQ(m_r.Run({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 804), SS_COMP);
    Bytes expected = {0x00, 0x6A, 1, 12};
    for (uint8_t t = 1; t <= 12; ++t) {
        const Bytes d = Descriptor(0x10, t, (t - 1) * 750u);
        expected.insert(expected.end(), d.begin(), d.end());
    }
    const Bytes leadOut = Descriptor(0x10, 0xAA, 9000);
    expected.insert(expected.end(), leadOut.begin(), leadOut.end());
    EXPECT_EQ(m_r.Data(expected.size()), expected);
    EXPECT_EQ(m_r.m_Buf[expected.size()], 0xEE);
}

TEST_F(CommandTable, ReadTocOfEnhancedCdInLbaAndMsf)
{
    Use(aspi::MakeGeneratedDisc(3, 750, 300));
    // data track after the session gap: 2250 + 11400
    ASSERT_EQ(m_r.Run({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 804), SS_COMP);
    Bytes expected = {0x00, 0x2A, 1, 4};
    for (const Bytes& d : {Descriptor(0x10, 1, 0), Descriptor(0x10, 2, 750), Descriptor(0x10, 3, 1500),
                           Descriptor(0x14, 4, 13650), Descriptor(0x14, 0xAA, 13950)})
        expected.insert(expected.end(), d.begin(), d.end());
    EXPECT_EQ(m_r.Data(expected.size()), expected);

    // MSF bit: addresses + 150 as minutes, seconds, frames; from track 2 on
    ASSERT_EQ(m_r.Run({0x43, 0x02, 0, 0, 0, 0, 2, 0x03, 0x24, 0}, 804), SS_COMP);
    const Bytes msf = {0x00, 0x22, 1, 4,
                       0, 0x10, 2, 0, 0, 0, 12, 0,             // 900 frames
                       0, 0x10, 3, 0, 0, 0, 22, 0,             // 1650
                       0, 0x14, 4, 0, 0, 3, 4, 0,              // 13800 = 3:04.00
                       0, 0x14, 0xAA, 0, 0, 3, 8, 0};          // 14100 = 3:08.00
    EXPECT_EQ(m_r.Data(msf.size()), msf);

    // session information: the data track starts the second session
    ASSERT_EQ(m_r.Run({0x43, 0, 1, 0, 0, 0, 0, 0, 12, 0}, 12), SS_COMP);
    const Bytes sessions = {0x00, 0x0A, 1, 2, 0, 0x14, 4, 0, 0x00, 0x00, 0x35, 0x52};
    EXPECT_EQ(m_r.Data(12), sessions);
}

TEST_F(CommandTable, ReadTocHonoursAllocationLength)
{
    ASSERT_EQ(m_r.Run({0x43, 0, 0, 0, 0, 0, 0, 0x00, 0x0C, 0}, 804), SS_COMP);
    const Bytes expected = {0x00, 0x6A, 1, 12, 0, 0x10, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(m_r.Data(12), expected);
    EXPECT_EQ(m_r.m_Buf[12], 0xEE);
}

TEST_F(CommandTable, ModeSenseSixWithCapabilitiesPage)
{
    ASSERT_EQ(m_r.Run({0x1A, 0, 0x2A, 0, 34, 0}, 34), SS_COMP);
    const Bytes expected = {33, 0x02, 0x00, 8,                       // header: audio disc, 8-byte descriptor
                            0x00, 0, 0, 0, 0, 0x00, 0x08, 0x00,       // density 0, block length 2048
                            0x2A, 0x14, 0x01, 0x00, 0x71, 0x03, 0x29, 0x03,
                            0x16, 0x10, 0x01, 0x00, 0x00, 0x80, 0x16, 0x10,
                            0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m_r.Data(34), expected);

    // an ATAPI drive without CD-DA support, and an old SCSI drive without the page
    Use(aspi::MakeDemoDisc(), aspi::PersonalityPreset("ATAPI"));
    ASSERT_EQ(m_r.Run({0x1A, 0, 0x2A, 0, 34, 0}, 34), SS_COMP);
    EXPECT_EQ(m_r.m_Buf[12 + 2], 0x01);
    EXPECT_EQ(m_r.m_Buf[12 + 5], 0x00);
    Use(aspi::MakeDemoDisc(), aspi::PersonalityPreset("SONY"));
    EXPECT_EQ(m_r.Run({0x1A, 0, 0x2A, 0, 34, 0}, 34), SS_ERR);
    EXPECT_EQ(m_r.Sense(), 0x052400u);
}

TEST_F(CommandTable, ModeSenseTenHeaderAndSelectedBlockLength)
{
    // MODE SELECT(10): density 0, block length 2352
    m_r.Prepare({0x55, 0, 0, 0, 0, 0, 0, 0, 16, 0}, 16, 0x50);
    std::fill(m_r.m_Buf.begin(), m_r.m_Buf.end(), 0);
    m_r.m_Buf[7] = 8;
    m_r.m_Buf[14] = 0x09;
    m_r.m_Buf[15] = 0x30;
    m_r.Send();
    ASSERT_EQ(m_r.Wait(), SS_COMP);

    ASSERT_EQ(m_r.Run({0x5A, 0, 0x01, 0, 0, 0, 0, 0, 24, 0}, 24), SS_COMP);
    const Bytes expected = {0x00, 26, 0x02, 0x00, 0, 0, 0x00, 0x08,     // header, descriptor length 8
                            0x00, 0, 0, 0, 0, 0x00, 0x09, 0x30,         // density 0, 2352
                            0x01, 0x0A, 0x00, 0x05, 0, 0, 0, 0};        // page 01h, cut at 24
    EXPECT_EQ(m_r.Data(24), expected);
    EXPECT_EQ(m_drive->BlockLength(), 2352u);

    // page 2Ah in the 10-byte form, as MMC drives are asked (length + 4 = 38)
    ASSERT_EQ(m_r.Run({0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 38, 0}, 38), SS_COMP);
    const Bytes caps = {0x00, 36, 0x02, 0, 0, 0, 0x00, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0x09, 0x30,
                        0x2A, 0x14, 0x01, 0x00, 0x71, 0x03};
    EXPECT_EQ(m_r.Data(caps.size()), caps);
    EXPECT_EQ(m_r.m_Buf[37], 0x00);

    // DBD: no block descriptor
    ASSERT_EQ(m_r.Run({0x1A, 0x08, 0x01, 0, 20, 0}, 20), SS_COMP);
    const Bytes noDescriptor = {15, 0x02, 0, 0, 0x01, 0x0A};
    EXPECT_EQ(m_r.Data(6), noDescriptor);
}

TEST_F(CommandTable, ReadSubChannelFormats)
{
    ASSERT_EQ(m_r.Run({0x42, 0, 0x40, 1, 0, 0, 0, 0, 16, 0}, 16), SS_COMP);
    const Bytes idle = {0, 0x15, 0, 12, 0x01, 0x10, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(m_r.Data(16), idle);

    // catalogue number and ISRC from a cue sheet are covered with the cue tests;
    // here the generated disc has neither
    ASSERT_EQ(m_r.Run({0x42, 0, 0x40, 2, 0, 0, 0, 0, 24, 0}, 24), SS_COMP);
    EXPECT_EQ(m_r.m_Buf[3], 20);
    EXPECT_EQ(m_r.m_Buf[4], 0x02);
    EXPECT_EQ(m_r.m_Buf[8], 0x00);
    ASSERT_EQ(m_r.Run({0x42, 0, 0x40, 3, 0, 0, 5, 0, 24, 0}, 24), SS_COMP);
    const Bytes isrc = {0, 0x15, 0, 20, 0x03, 0x10, 5, 0, 0x00};
    EXPECT_EQ(m_r.Data(9), isrc);
}

struct Refusal {
    const char* m_What;
    Bytes m_Cdb;
    uint32_t m_Sense;
};

TEST_F(CommandTable, RefusedCommandsAnswerCheckCondition)
{
    const Refusal cases[] = {
        {"unknown opcode", {0xFF, 0, 0, 0, 0, 0}, 0x052000},
        {"vendor read the drive lacks", {0xD4, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0x052000},
        {"READ TOC format 5", {0x43, 0, 5, 0, 0, 0, 0, 0, 12, 0}, 0x052400},
        {"READ TOC past the last track", {0x43, 0, 0, 0, 0, 0, 13, 0, 12, 0}, 0x052400},
        {"INQUIRY vital product data", {0x12, 1, 0x80, 0, 56, 0}, 0x052400},
        {"MODE SENSE of an unknown page", {0x1A, 0, 0x05, 0, 20, 0}, 0x052400},
        {"MODE SENSE of saved values", {0x1A, 0, 0xC1, 0, 20, 0}, 0x053900},
        {"PAUSE with nothing playing", {0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x052C00},
        {"PLAY with start after end", {0x47, 0, 0, 0, 4, 0, 0, 3, 0, 0}, 0x052400},
        {"PLAY past the lead-out", {0x47, 0, 0, 0, 2, 0, 2, 2, 1, 0}, 0x052100},
        {"READ SUB-CHANNEL format 9", {0x42, 0, 0x40, 9, 0, 0, 0, 0, 16, 0}, 0x052400},
    };
    for (const Refusal& c : cases) {
        m_r.Prepare({}, 64);
        m_r.m_Srb.SRB_CDBLen = static_cast<uint8_t>(c.m_Cdb.size());
        std::copy(c.m_Cdb.begin(), c.m_Cdb.end(), m_r.m_Srb.CDBByte);
        m_r.Send();
        EXPECT_EQ(m_r.Wait(), SS_ERR) << c.m_What;
        EXPECT_EQ(m_r.m_Srb.SRB_TargStat, STATUS_CHKCOND) << c.m_What;
        EXPECT_EQ(m_r.m_Srb.SenseArea[0], 0x70) << c.m_What;
        EXPECT_EQ(m_r.m_Srb.SenseArea[7], 10) << c.m_What;
        EXPECT_EQ(m_r.Sense(), c.m_Sense) << c.m_What;
        EXPECT_EQ(m_r.m_Buf[0], 0xEE) << c.m_What << ": no data on failure";
    }
    // MODE SELECT with a block length no drive has
    EXPECT_EQ(ModeSelect6(m_r, 0x00, 1000), SS_ERR);
    EXPECT_EQ(m_r.Sense(), 0x052600u);
    EXPECT_EQ(m_drive->BlockLength(), 2048u);
}

TEST_F(CommandTable, SetCdSpeedShowsAsCurrentSpeed)
{
    ASSERT_EQ(m_r.Run({0xBB, 0, 0x02, 0xC2, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0x50), SS_COMP);   // 706 kB/s
    ASSERT_EQ(m_r.Run({0x1A, 0, 0x2A, 0, 34, 0}, 34), SS_COMP);
    EXPECT_EQ(m_r.m_Buf[12 + 14], 0x02);
    EXPECT_EQ(m_r.m_Buf[12 + 15], 0xC2);
    ASSERT_EQ(m_r.Run({0xBB, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0x50), SS_COMP);
    EXPECT_EQ(m_drive->ReadSpeed(), 0xFFFF);
}

} // namespace
