// Digital playback of a real drive, through the SG_IO backend over a fake
// system whose drive reads its READ CD answers from a disc image: what the
// sound server gets is byte for byte the range played, a pause holds it and
// a resume goes on at the same block, and the position answers as a drive's.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "AspiTestUtil.h"
#include "aspi/Layer.h"
#include "aspi/linux/SgAdapter.h"
#include "aspi/virtual/AudioSink.h"
#include "aspi/virtual/DiscImage.h"
#include "common/FakeSgSystem.h"

namespace {

constexpr uint32_t kBlock = aspi::kBlockBytes;

// A drive holding disc: READ TOC and READ CD (CD-DA) from the image, the
// drive's own PLAY counted (it must not be asked).
struct CImageDrive {
    aspi::DiscPtr m_Disc;
    std::mutex m_Mutex;   // the player's sound thread reads beside the worker
    int m_DrivePlays = 0;
    int m_DrivePositions = 0;

    int Answer(sg_io_hdr_t* h)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const uint8_t* c = h->cmdp;
        if (c[0] == 0x43) {
            Bytes toc(4, 0);
            for (const aspi::CDiscTrack& t : m_Disc->m_Tracks)
                toc.insert(toc.end(), {0, uint8_t(0x10 | t.m_Control), t.m_Number, 0, uint8_t(t.m_Start >> 24),
                                       uint8_t(t.m_Start >> 16), uint8_t(t.m_Start >> 8), uint8_t(t.m_Start)});
            const uint32_t l = m_Disc->m_LeadOut;
            toc.insert(toc.end(), {0, 0x10, 0xAA, 0, uint8_t(l >> 24), uint8_t(l >> 16), uint8_t(l >> 8), uint8_t(l)});
            toc[1] = uint8_t(toc.size() - 2);
            toc[2] = 1;
            toc[3] = m_Disc->m_Tracks.back().m_Number;
            CFakeSgDrive::Put(h, toc);
        } else if (c[0] == 0xBE) {
            const uint32_t lba = uint32_t(c[2]) << 24 | uint32_t(c[3]) << 16 | uint32_t(c[4]) << 8 | c[5];
            const uint32_t count = uint32_t(c[6]) << 16 | uint32_t(c[7]) << 8 | c[8];
            Bytes data(size_t(count) * kBlock);
            if ((c[1] & 0x1C) != 0x04 || !m_Disc->ReadBlocks(lba, count, data.data()))
                CFakeSgDrive::Refuse(h, 0x05, 0x64, 0x00);
            else
                CFakeSgDrive::Put(h, data);
        } else if (c[0] == 0x42) {   // the drive's own position: it plays nothing
            CFakeSgDrive::Put(h, {0, 0x15, 0, 12, 0x01, 0x10, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
            ++m_DrivePositions;
        } else if (c[0] == 0x47 || c[0] == 0x4B || c[0] == 0x4E) {
            ++m_DrivePlays;
        }
        return 0;
    }
};

struct CSoundBytes {
    std::mutex m_Mutex;
    Bytes m_Bytes;
    Bytes Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Bytes;
    }
};

class CSink : public aspi::IAudioSink {
public:
    explicit CSink(std::shared_ptr<CSoundBytes> s) : m_s(std::move(s)) {}
    int Write(const uint8_t* data, size_t bytes) override
    {
        std::lock_guard<std::mutex> lock(m_s->m_Mutex);
        m_s->m_Bytes.insert(m_s->m_Bytes.end(), data, data + bytes);
        return 0;
    }
    void Drain() override {}
    void Discard() override {}

private:
    std::shared_ptr<CSoundBytes> m_s;
};

class DigitalPlayback : public ::testing::Test {
protected:
    DigitalPlayback()
    {
        m_Clock.SetRealGrace(std::chrono::milliseconds(20));
        m_Drive.m_Disc = aspi::MakeGeneratedDisc(3, 750);
        m_Sys->AddDevice("sg1", "0:0:0:0", 5, "sr0");
        m_Sys->m_answer = [this](sg_io_hdr_t* h) { return m_Drive.Answer(h); };
        m_Host.AddLinuxAdapters(m_Sys);
        m_Config = std::make_unique<aspi::CScopedConfiguration>(m_Host);
    }
    ~DigitalPlayback() override { m_Config.reset(); }

    uint8_t Play(uint32_t from, uint32_t to)
    {
        const uint32_t s = from + 150, e = to + 150;
        return m_R.Run({0x47, 0, 0, uint8_t(s / 4500), uint8_t(s / 75 % 60), uint8_t(s % 75), uint8_t(e / 4500),
                        uint8_t(e / 75 % 60), uint8_t(e % 75), 0},
                       0);
    }
    uint8_t PauseResume(bool resume) { return m_R.Run({0x4B, 0, 0, 0, 0, 0, 0, 0, uint8_t(resume), 0}, 0); }
    // audio status, track, absolute LBA
    std::tuple<uint8_t, uint8_t, uint32_t> Position()
    {
        EXPECT_EQ(m_R.Run({0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 16, 0}, 16), SS_COMP);
        const uint8_t* d = m_R.m_Buf.data();
        return {d[1], d[6], uint32_t(d[8]) << 24 | uint32_t(d[9]) << 16 | uint32_t(d[10]) << 8 | d[11]};
    }
    void Settle()
    {
        for (const auto& a : m_Host.Adapters())
            if (auto* sg = dynamic_cast<aspi::CSgAdapter*>(a.get()))
                sg->SettleSound();
    }
    Bytes Image(uint32_t from, uint32_t count)
    {
        Bytes b(size_t(count) * kBlock);
        EXPECT_TRUE(m_Drive.m_Disc->ReadBlocks(from, count, b.data()));
        return b;
    }

    std::shared_ptr<CSoundBytes> m_Sound = std::make_shared<CSoundBytes>();
    aspi::ScopedAudioSinkFactory m_Factory{[s = m_Sound](std::string*) { return std::make_unique<CSink>(s); }};
    platform::ManualClock m_Clock;
    platform::ScopedClock m_Scoped{m_Clock};
    CImageDrive m_Drive;
    std::shared_ptr<CFakeSystem> m_Sys = std::make_shared<CFakeSystem>();
    aspi::CVirtualHost m_Host;
    std::unique_ptr<aspi::CScopedConfiguration> m_Config;
    CRequest m_R;
};

TEST_F(DigitalPlayback, TheSoundIsTheRangePlayedAndAPauseGoesOnAtTheSameBlock)
{
    const uint32_t from = 700, to = 1000;   // across the start of track 2
    ASSERT_EQ(Play(from, to), SS_COMP);
    m_Clock.Advance(1000);   // 75 blocks
    auto [status, track, lba] = Position();
    EXPECT_EQ(status, 0x11);
    EXPECT_EQ(track, 2);
    EXPECT_EQ(lba, from + 75);
    ASSERT_EQ(PauseResume(false), SS_COMP);
    Settle();
    EXPECT_EQ(m_Sound->Take(), Image(from, 75)) << "what was played, no more";

    m_Clock.Advance(5000);   // paused: nothing moves
    std::tie(status, track, lba) = Position();
    EXPECT_EQ(status, 0x12);
    EXPECT_EQ(lba, from + 75);
    ASSERT_EQ(PauseResume(true), SS_COMP);
    m_Clock.Advance(5000);   // past the end
    std::tie(status, track, lba) = Position();
    EXPECT_EQ(status, 0x13) << "completed, reported once";
    EXPECT_EQ(m_Drive.m_DrivePositions, 0);
    EXPECT_EQ(std::get<0>(Position()), 0x15);
    EXPECT_EQ(m_Drive.m_DrivePositions, 1) << "then the drive answers again";
    Settle();
    EXPECT_EQ(m_Sound->Take(), Image(from, to - from)) << "byte for byte, without a gap or a block twice";
    EXPECT_EQ(m_Drive.m_DrivePlays, 0) << "the drive's own audio output is not used";
}

TEST_F(DigitalPlayback, PlayErrorsAndWhatEndsAPlayAnswerAsADrive)
{
    EXPECT_EQ(PauseResume(false), SS_ERR) << "nothing to pause";
    EXPECT_EQ(m_R.Sense(), 0x052C00u);
    EXPECT_EQ(Play(100, 2251), SS_ERR) << "past the lead-out";
    EXPECT_EQ(m_R.Sense(), 0x052100u);

    ASSERT_EQ(Play(0, 750), SS_COMP);
    m_Clock.Advance(400);
    EXPECT_EQ(m_R.Run({0xBE, 0x04, 0, 0, 0x01, 0, 0, 0, 1, 0x10, 0, 0}, kBlock), SS_COMP) << "the program reads";
    EXPECT_EQ(std::get<0>(Position()), 0x15) << "a read ends the play";
    EXPECT_EQ(m_Drive.m_DrivePositions, 1) << "and the position is the drive's (a SEEK's for an index search)";
    Settle();
    EXPECT_EQ(m_Sound->Take(), Image(0, 30));

    // the drive's own PLAY when digital playback is off
    ASSERT_TRUE(m_Host.Adapters()[0]->SetDigitalPlayback(0, 0, false, 0xBE, false));
    ASSERT_EQ(Play(0, 750), SS_COMP);
    EXPECT_EQ(m_Drive.m_DrivePlays, 1);
}

TEST_F(DigitalPlayback, TheRelativeAddressIsEarlyForTheAtapiDrivesTheProgramCorrects)
{
    for (bool early : {false, true}) {
        ASSERT_TRUE(m_Host.Adapters()[0]->SetDigitalPlayback(0, 0, true, 0xBE, early));
        ASSERT_EQ(Play(760, 1000), SS_COMP);   // track 2 begins at 750
        m_Clock.Advance(1000);
        ASSERT_EQ(m_R.Run({0x42, 0, 0x40, 0x01, 0, 0, 0, 0, 16, 0}, 16), SS_COMP);
        const int32_t rel = int32_t(uint32_t(m_R.m_Buf[12]) << 24 | uint32_t(m_R.m_Buf[13]) << 16
                                    | uint32_t(m_R.m_Buf[14]) << 8 | m_R.m_Buf[15]);
        EXPECT_EQ(rel, early ? 85 - 150 : 85) << early;
        ASSERT_EQ(m_R.Run({0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0), SS_COMP);
    }
}

} // namespace
