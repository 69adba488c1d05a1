// The virtual drive's audio faults as READ CD shows them: the cache answers
// with what it read before until it is pushed out, damage reads differently
// every time, a scratch the same wrong way, C2 pointers mark the bad bytes
// (or are claimed and never set), and overread reaches past the disc.
#include "AspiTestUtil.h"

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/DriveSpec.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kBlock = 2352;
constexpr uint32_t kC2 = 294;

class ReadFaults : public CManualTime, public CVirtualDriveFixture {
protected:
    void Drive(const aspi::CFaults& faults)
    {
        m_disc = aspi::MakeGeneratedDisc(1, 300);
        Use(m_disc, aspi::CPersonality(), faults);
    }
    // READ CD of one CD-DA block; with c2, the 294 pointer bytes follow.
    uint8_t Read(int64_t lba, bool c2, Bytes* audio, Bytes* pointers = nullptr)
    {
        const auto a = static_cast<uint32_t>(lba);
        const uint32_t length = kBlock + (c2 ? kC2 : 0);
        const uint8_t status = m_r.Run({0xBE, 0x04, uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a), 0, 0,
                                        1, uint8_t(c2 ? 0x12 : 0x10), 0, 0},
                                       length);
        if (audio)
            *audio = Bytes(m_r.m_Buf.begin(), m_r.m_Buf.begin() + kBlock);
        if (pointers && c2)
            *pointers = Bytes(m_r.m_Buf.begin() + kBlock, m_r.m_Buf.begin() + length);
        return status;
    }
    Bytes Image(uint32_t lba) const
    {
        Bytes b(kBlock);
        m_disc->ReadBlocks(lba, 1, b.data());
        return b;
    }

    aspi::DiscPtr m_disc;
    CRequest m_r;
};

aspi::CFaults DamageAt(uint32_t first, uint32_t last, double rate)
{
    aspi::CFaults f;
    f.m_Damage.push_back({first, last, rate});
    return f;
}

// The bytes that differ from the image, as pointer bits.
Bytes Differences(const Bytes& read, const Bytes& image)
{
    Bytes bits(kC2, 0);
    for (uint32_t i = 0; i < kBlock; ++i)
        if (read[i] != image[i])
            bits[i / 8] |= uint8_t(0x80 >> (i % 8));
    return bits;
}

} // namespace

TEST_F(ReadFaults, CacheAnswersWithTheSameDataUntilPushedOut)
{
    aspi::CFaults faults = DamageAt(10, 10, 0.5);
    faults.m_Cache = 4;
    Drive(faults);
    Bytes first, again;
    ASSERT_EQ(Read(10, false, &first), SS_COMP);
    EXPECT_NE(first, Image(10));   // damaged
    ASSERT_EQ(Read(10, false, &again), SS_COMP);
    EXPECT_EQ(again, first);       // from the cache
    for (uint32_t lba = 20; lba < 24; ++lba)
        ASSERT_EQ(Read(lba, false, nullptr), SS_COMP);
    ASSERT_EQ(Read(10, false, &again), SS_COMP);
    EXPECT_NE(again, first);       // read afresh, damaged anew

    // the buffer size of the capabilities page tells the cache's size (4 blocks: 10 kB)
    ASSERT_EQ(m_r.Run({0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0, 64, 0}, 64), SS_COMP);
    EXPECT_EQ((m_r.m_Buf[8 + 12] << 8) | m_r.m_Buf[8 + 13], 10);
}

TEST_F(ReadFaults, DamageDiffersEveryReadAndAScratchTheSameWay)
{
    aspi::CFaults faults = DamageAt(5, 6, 0.05);
    faults.m_Scratch.push_back({8, 8});
    Drive(faults);
    Bytes a, b;
    ASSERT_EQ(Read(5, false, &a), SS_COMP);
    ASSERT_EQ(Read(5, false, &b), SS_COMP);
    EXPECT_NE(a, Image(5));
    EXPECT_NE(a, b);
    ASSERT_EQ(Read(8, false, &a), SS_COMP);
    ASSERT_EQ(Read(8, false, &b), SS_COMP);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, Image(8));
    ASSERT_EQ(Read(7, false, &a), SS_COMP);
    EXPECT_EQ(a, Image(7));
}

TEST_F(ReadFaults, C2PointersAsTheDriveHasThem)
{
    const struct {
        aspi::C2Pointers c2;
        bool claimed;   // page 2Ah byte 5 bit 4
        bool honest;    // the pointers mark exactly the wrong bytes
    } cases[] = {{aspi::C2Pointers::Absent, false, false},
                 {aspi::C2Pointers::Honest, true, true},
                 {aspi::C2Pointers::NeverSet, true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.c2));
        aspi::CFaults faults = DamageAt(5, 5, 0.05);
        faults.m_Scratch.push_back({8, 8});
        faults.m_C2 = c.c2;
        Drive(faults);
        ASSERT_EQ(m_r.Run({0x5A, 0x08, 0x2A, 0, 0, 0, 0, 0, 64, 0}, 64), SS_COMP);
        EXPECT_EQ((m_r.m_Buf[8 + 5] & 0x10) != 0, c.claimed);
        Bytes audio, pointers;
        if (!c.claimed) {
            EXPECT_EQ(Read(5, true, &audio), SS_ERR);
            EXPECT_EQ(m_r.Sense(), 0x052400u);
            continue;
        }
        for (uint32_t lba : {5u, 7u, 8u}) {
            ASSERT_EQ(Read(lba, true, &audio, &pointers), SS_COMP);
            EXPECT_EQ(pointers, c.honest ? Differences(audio, Image(lba)) : Bytes(kC2, 0)) << lba;
        }
        EXPECT_EQ(pointers, c.honest ? Bytes(kC2, 0xFF) : Bytes(kC2, 0));   // every byte of the scratch is wrong
    }
}

TEST_F(ReadFaults, OverreadReachesTheLeadInAndTheLeadOut)
{
    for (bool overread : {false, true}) {
        SCOPED_TRACE(overread);
        aspi::CFaults faults;
        faults.m_Overread = overread;
        Drive(faults);
        for (int64_t lba : {int64_t(-1), int64_t(-150), int64_t(300), int64_t(449)}) {
            Bytes audio;
            EXPECT_EQ(Read(lba, false, &audio), overread ? SS_COMP : SS_ERR) << lba;
            if (overread)
                EXPECT_EQ(audio, Bytes(kBlock, 0)) << lba;   // silence there
            else
                EXPECT_EQ(m_r.Sense(), 0x052100u);
        }
        EXPECT_EQ(Read(-151, false, nullptr), SS_ERR);
        EXPECT_EQ(Read(450, false, nullptr), SS_ERR);
    }
}
