// Play simulation on the manual clock: position, pause/resume, end of play,
// pregap index 0 and the ATAPI relative-address quirk.
#include <gtest/gtest.h>

#include "AspiTestUtil.h"
#include "aspi/virtual/DiscImage.h"
#include "platform/Clock.h"

namespace {

struct Position {
    uint8_t m_Status, m_Track, m_Index;
    int32_t m_Abs, m_Rel;
};

class Play : public CManualTime, public CVirtualDriveFixture {
protected:
    void SetUp() override { Use(aspi::MakeGeneratedDisc(3, 750)); }

    uint8_t PlayMsf(uint32_t from, uint32_t to)   // absolute frames (LBA + 150)
    {
        return m_r.Run({0x47, 0, 0, uint8_t(from / 4500), uint8_t(from / 75 % 60), uint8_t(from % 75),
                        uint8_t(to / 4500), uint8_t(to / 75 % 60), uint8_t(to % 75), 0}, 0);
    }
    uint8_t PauseResume(bool resume) { return m_r.Run({0x4B, 0, 0, 0, 0, 0, 0, 0, uint8_t(resume), 0}, 0, 0x50); }
    Position Read()
    {
        EXPECT_EQ(m_r.Run({0x42, 0, 0x40, 1, 0, 0, 0, 0, 16, 0}, 16), SS_COMP);
        const uint8_t* b = m_r.m_Buf.data();
        auto be = [](const uint8_t* p) { return int32_t((uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]); };
        return {b[1], b[6], b[7], be(b + 8), be(b + 12)};
    }
};

TEST_F(Play, PositionMovesAt75FramesPerSecond)
{
    ASSERT_EQ(PlayMsf(750 + 150, 750 + 150 + 300), SS_COMP);   // track 2, four seconds
    Position p = Read();
    EXPECT_EQ(p.m_Status, 0x11);
    EXPECT_EQ(p.m_Track, 2);
    EXPECT_EQ(p.m_Index, 1);
    EXPECT_EQ(p.m_Abs, 750);
    EXPECT_EQ(p.m_Rel, 0);

    m_clock.Advance(1000);
    p = Read();
    EXPECT_EQ(p.m_Abs, 825);
    EXPECT_EQ(p.m_Rel, 75);

    ASSERT_EQ(PauseResume(false), SS_COMP);
    m_clock.Advance(5000);
    p = Read();
    EXPECT_EQ(p.m_Status, 0x12);
    EXPECT_EQ(p.m_Abs, 825) << "paused: the position stands";

    ASSERT_EQ(PauseResume(true), SS_COMP);
    m_clock.Advance(2000);
    p = Read();
    EXPECT_EQ(p.m_Status, 0x11);
    EXPECT_EQ(p.m_Abs, 975);

    m_clock.Advance(1000);   // past the end at 1050
    EXPECT_EQ(Read().m_Status, 0x13) << "completed, reported once";
    p = Read();
    EXPECT_EQ(p.m_Status, 0x15);
    EXPECT_EQ(p.m_Abs, 1049);
    EXPECT_EQ(PauseResume(true), SS_ERR);
    EXPECT_EQ(m_r.Sense(), 0x052C00u);
}

TEST_F(Play, PlayCrossesIntoTheNextTrack)
{
    ASSERT_EQ(PlayMsf(150 + 700, 150 + 900), SS_COMP);
    m_clock.Advance(1000);
    const Position p = Read();
    EXPECT_EQ(p.m_Track, 2);
    EXPECT_EQ(p.m_Abs, 775);
    EXPECT_EQ(p.m_Rel, 25);
    // a read stops the play
    ASSERT_EQ(m_r.Run({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, 2352), SS_COMP);
    EXPECT_EQ(Read().m_Status, 0x15);
}

TEST_F(Play, PregapReportsIndexZeroCountingDown)
{
    Use(aspi::MakeDemoDisc());
    const aspi::CDiscTrack t3 = m_drive->Disc()->m_Tracks[2];
    ASSERT_EQ(t3.m_Start - t3.m_Index0, 75u);
    ASSERT_EQ(PlayMsf(t3.m_Index0 + 150, t3.m_Start + 150 + 150), SS_COMP);
    Position p = Read();
    EXPECT_EQ(p.m_Track, 3);
    EXPECT_EQ(p.m_Index, 0);
    EXPECT_EQ(p.m_Rel, -75);
    m_clock.Advance(520);    // 39 frames
    p = Read();
    EXPECT_EQ(p.m_Index, 0);
    EXPECT_EQ(p.m_Rel, -36);
    m_clock.Advance(1000);
    p = Read();
    EXPECT_EQ(p.m_Index, 1);
    EXPECT_EQ(p.m_Rel, 39);
    EXPECT_EQ(p.m_Abs, int32_t(t3.m_Start + 39));
}

TEST_F(Play, AtapiQuirkReportsRelativeAddress150Early)
{
    Use(aspi::MakeGeneratedDisc(3, 750), aspi::PersonalityPreset("ATAPI"));
    ASSERT_EQ(PlayMsf(750 + 150, 1500 + 150), SS_COMP);
    m_clock.Advance(2000);
    const Position p = Read();
    EXPECT_EQ(p.m_Abs, 900);
    EXPECT_EQ(p.m_Rel, 150 - 150);
    // the program's correction, (rel + 150) mod 2^24, gives the true 150
    EXPECT_EQ((p.m_Rel + 150) & 0xFFFFFF, 150);
}

TEST_F(Play, PlayRefusesDataTracksAndEndsWhereOneBegins)
{
    Use(aspi::MakeGeneratedDisc(1, 750, 75));
    EXPECT_EQ(PlayMsf(150 + 750 + 11400, 150 + 750 + 11400 + 10), SS_ERR);
    EXPECT_EQ(m_r.Sense(), 0x056400u);
    ASSERT_EQ(PlayMsf(150 + 700, 150 + 750 + 11400 + 75), SS_COMP);
    m_clock.Advance(1000);
    EXPECT_EQ(Read().m_Status, 0x13);
}

} // namespace
