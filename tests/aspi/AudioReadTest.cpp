// Audio reads through each personality's read commands.
#include <gtest/gtest.h>

#include "AspiTestUtil.h"
#include "aspi/virtual/DiscImage.h"

namespace {

using Bytes = std::vector<uint8_t>;

enum Form { BE, D8, D4, R10 };

void PrepareRead(CRequest& r, Form form, uint32_t lba, uint8_t count)
{
    const uint8_t a = uint8_t(lba >> 24), b = uint8_t(lba >> 16), c = uint8_t(lba >> 8), d = uint8_t(lba);
    const uint32_t len = count * aspi::kBlockBytes;
    switch (form) {
    case BE: r.Prepare({0xBE, 0, a, b, c, d, 0, 0, count, 0x10, 0, 0}, len); break;
    case D8: r.Prepare({0xD8, 0, a, b, c, d, 0, 0, 0, count, 0, 0}, len); break;
    case D4: r.Prepare({0xD4, 0, a, b, c, d, 0, 0, count, 0}, len); break;
    case R10: r.Prepare({0x28, 0, a, b, c, d, 0, 0, count, 0}, len); break;
    }
}

uint8_t Read(CRequest& r, Form form, uint32_t lba, uint8_t count)
{
    PrepareRead(r, form, lba, count);
    r.Send();
    return r.Wait();
}

Bytes Blocks(const aspi::CDiscImage& disc, uint32_t lba, uint32_t count, bool swapped = false)
{
    Bytes b(count * aspi::kBlockBytes);
    EXPECT_TRUE(disc.ReadBlocks(lba, count, b.data()));
    if (swapped)
        for (size_t i = 0; i + 1 < b.size(); i += 2)
            std::swap(b[i], b[i + 1]);
    return b;
}

class AudioRead : public CVirtualDriveFixture {
protected:
    void Use(const char* personality) { CVirtualDriveFixture::Use(m_disc, aspi::PersonalityPreset(personality)); }

    aspi::DiscPtr m_disc = aspi::MakeGeneratedDisc(2, 75, 20);   // data track at 11550
};

struct ReadCase {
    const char* m_Personality;
    Form m_Form;
    bool m_Accepted;
};

TEST_F(AudioRead, EachPersonalityReadsWithItsOwnCommands)
{
    const ReadCase cases[] = {
        {"MMC", BE, true},     {"MMC", D8, false},     {"MMC", D4, false},
        {"ATAPI", BE, true},   {"SONY", D8, true},     {"SONY", BE, false},
        {"NEC", D4, true},     {"NEC", D8, false},     {"NEC", BE, false},
        {"YAMAHA", D8, true},  {"PHILIPS2", D8, true}, {"TOSHIBA", D4, false},
    };
    const Bytes expected = Blocks(*m_disc, 70, 10);   // across the track boundary at 75
    for (const ReadCase& c : cases) {
        Use(c.m_Personality);
        const uint8_t status = Read(m_r, c.m_Form, 70, 10);
        if (c.m_Accepted) {
            EXPECT_EQ(status, SS_COMP) << c.m_Personality << " " << c.m_Form;
            EXPECT_EQ(m_r.m_Buf, expected) << c.m_Personality << " " << c.m_Form;
        } else {
            EXPECT_EQ(status, SS_ERR) << c.m_Personality << " " << c.m_Form;
            EXPECT_EQ(m_r.Sense(), 0x052000u) << c.m_Personality << " " << c.m_Form;
        }
    }
}

TEST_F(AudioRead, Read10NeedsTheAudioBlockLengthAndDensity)
{
    struct Case {
        const char* m_Personality;
        uint8_t m_Density;
        bool m_Swapped;
    };
    for (const Case& c : {Case {"MMC", 0x00, false}, Case {"TOSHIBA", 0x82, false}, Case {"PHILIPS", 0x00, true}}) {
        Use(c.m_Personality);
        EXPECT_EQ(Read(m_r, R10, 10, 2), SS_ERR) << c.m_Personality << ": 2048-byte blocks";
        EXPECT_EQ(m_r.Sense(), 0x056400u);
        if (c.m_Density) {
            ASSERT_EQ(ModeSelect6(m_r, 0x00, 2352), SS_COMP);
            EXPECT_EQ(Read(m_r, R10, 10, 2), SS_ERR) << c.m_Personality << ": density 00h";
            EXPECT_EQ(m_r.Sense(), 0x056400u);
        }
        ASSERT_EQ(ModeSelect6(m_r, c.m_Density, 2352), SS_COMP);
        EXPECT_EQ(m_drive->Density(), c.m_Density);
        ASSERT_EQ(Read(m_r, R10, 10, 2), SS_COMP) << c.m_Personality;
        EXPECT_EQ(m_r.m_Buf, Blocks(*m_disc, 10, 2, c.m_Swapped)) << c.m_Personality;
        // back to data blocks: the data track reads as 2048-byte user data
        ASSERT_EQ(ModeSelect6(m_r, 0x00, 2048), SS_COMP);
        PrepareRead(m_r, R10, 11550, 1);
        m_r.Send();
        ASSERT_EQ(m_r.Wait(), SS_COMP);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(m_r.m_Buf.data()), 20), "KALVO GENERATED DISC");
        EXPECT_EQ(m_r.m_Buf[2048], 0xEE);
    }
}

TEST_F(AudioRead, ReadsOutsideTheAudioAreRefused)
{
    Use("MMC");
    struct Case {
        uint32_t m_Lba;
        uint8_t m_Count;
        uint32_t m_Sense;
        uint32_t m_Info;
    } cases[] = {
        {11569, 2, 0x052100, 11569},   // past the lead-out
        {11570, 1, 0x052100, 11570},
        {11550, 1, 0x056400, 11550},   // data track
        {149, 2, 0x056400, 150},       // into the session gap before the data track
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(m_r, BE, c.m_Lba, c.m_Count), SS_ERR) << c.m_Lba;
        EXPECT_EQ(m_r.Sense(), c.m_Sense) << c.m_Lba;
        EXPECT_EQ(m_r.m_Srb.SenseArea[0], 0xF0) << "information field valid";
        const uint8_t* info = m_r.m_Srb.SenseArea + 3;
        EXPECT_EQ((uint32_t(info[0]) << 24) | (info[1] << 16) | (info[2] << 8) | info[3], c.m_Info);
        EXPECT_EQ(m_r.m_Buf[0], 0xEE);
    }
    // READ CD with all header bytes reads the data track raw
    m_r.Prepare({0xBE, 0, 0, 0, 0x2D, 0x1E, 0, 0, 1, 0xF8, 0, 0}, 2352);
    m_r.Send();
    ASSERT_EQ(m_r.Wait(), SS_COMP);
    EXPECT_EQ(m_r.m_Buf, Blocks(*m_disc, 11550, 1));
}

TEST_F(AudioRead, OneRequestMovesTwentySevenBlocks)
{
    Use("MMC");
    ASSERT_EQ(Read(m_r, BE, 0, 27), SS_COMP);
    EXPECT_EQ(m_r.m_Buf, Blocks(*m_disc, 0, 27));
    // a transfer longer than the buffer fails as an overrun and writes nothing
    PrepareRead(m_r, BE, 0, 2);
    m_r.m_Srb.SRB_BufLen = aspi::kBlockBytes;
    m_r.Send();
    EXPECT_EQ(m_r.Wait(), SS_ERR);
    EXPECT_EQ(m_r.m_Srb.SRB_HaStat, HASTAT_DO_DU);
    EXPECT_EQ(m_r.m_Buf, Bytes(2 * aspi::kBlockBytes, 0xEE));
    // a whole-disc transfer count is refused the same way, without trying to hold it
    m_r.Prepare({0xBE, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x10, 0, 0}, 2352);
    m_r.Send();
    EXPECT_EQ(m_r.Wait(), SS_ERR);
}

} // namespace
