// The virtual drive's sound: the blocks of the play range reach the audio
// sink in order as the clock moves, a pause holds them, stops end them, and
// without a sound server the drive plays silently.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "AspiTestUtil.h"
#include "aspi/Layer.h"
#include "aspi/virtual/AudioSink.h"
#include "aspi/virtual/Config.h"
#include "aspi/virtual/DiscImage.h"
#include "platform/Library.h"

namespace {

constexpr uint32_t kBlock = aspi::kBlockBytes;

// What the sinks of a test were given.
struct CRecording {
    std::mutex m_mutex;
    std::vector<uint8_t> m_Bytes;
    std::vector<std::string> m_Events;   // open, drain, discard, close

    size_t Blocks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_Bytes.size() / kBlock;
    }
    std::vector<uint8_t> Bytes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_Bytes;
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_Events;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_Bytes.clear();
        m_Events.clear();
    }
    void Note(const char* event)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_Events.push_back(event);
    }
};

class CRecordingSink : public aspi::IAudioSink {
public:
    explicit CRecordingSink(std::shared_ptr<CRecording> rec) : m_rec(std::move(rec)) { m_rec->Note("open"); }
    ~CRecordingSink() override { m_rec->Note("close"); }
    int Write(const uint8_t* data, size_t bytes) override
    {
        std::lock_guard<std::mutex> lock(m_rec->m_mutex);
        m_rec->m_Bytes.insert(m_rec->m_Bytes.end(), data, data + bytes);
        return 0;
    }
    void Drain() override { m_rec->Note("drain"); }
    void Discard() override { m_rec->Note("discard"); }

private:
    std::shared_ptr<CRecording> m_rec;
};

// Listed as a base before CVirtualDriveFixture: the factory outlives the drives.
struct CRecordedSound {
    std::shared_ptr<CRecording> m_rec = std::make_shared<CRecording>();
    aspi::ScopedAudioSinkFactory m_factory{[rec = m_rec](std::string*) -> std::unique_ptr<aspi::IAudioSink> {
        return std::make_unique<CRecordingSink>(rec);
    }};
};

// Blocks that tell themselves apart: each one a different noise.
std::vector<uint8_t> StampedBlocks(uint32_t count)
{
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * kBlock);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

uint8_t PlayMsf(CRequest& r, uint32_t from, uint32_t to)   // LBA, end not played
{
    from += 150;
    to += 150;
    return r.Run({0x47, 0, 0, uint8_t(from / 4500), uint8_t(from / 75 % 60), uint8_t(from % 75), uint8_t(to / 4500),
                  uint8_t(to / 75 % 60), uint8_t(to % 75), 0},
                 0);
}
uint8_t PauseResume(CRequest& r, bool resume) { return r.Run({0x4B, 0, 0, 0, 0, 0, 0, 0, uint8_t(resume), 0}, 0, 0x50); }
uint8_t AudioStatus(CRequest& r)
{
    EXPECT_EQ(r.Run({0x42, 0, 0x40, 1, 0, 0, 0, 0, 16, 0}, 16), SS_COMP);
    return r.m_Buf[1];
}

// A .cue/.bin image: track 1 at 00:00:00, track 2 at 00:04:00 (LBA 300).
class SoundFromImage : public CManualTime, public CRecordedSound, public CVirtualDriveFixture {
protected:
    static constexpr uint32_t kBlocks = 700;
    static constexpr uint32_t kTrack2 = 300;

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_bin = StampedBlocks(kBlocks);
        const std::string folder = m_dir.path().toStdString() + "/";
        std::ofstream(folder + "disc.bin", std::ios::binary).write(reinterpret_cast<const char*>(m_bin.data()),
                                                                    static_cast<std::streamsize>(m_bin.size()));
        std::ofstream(folder + "disc.cue") << "FILE \"disc.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                                              "  TRACK 02 AUDIO\n    INDEX 01 00:04:00\n";
        std::string error;
        m_disc = aspi::LoadCueSheet(folder + "disc.cue", &error);
        ASSERT_TRUE(m_disc) << error;
        UseImage();
    }
    void UseImage()
    {
        Use(m_disc);
        m_drive->SetSound(true);
    }
    // The image's own bytes of blocks [from, to).
    std::vector<uint8_t> Image(uint32_t from, uint32_t to) const
    {
        return std::vector<uint8_t>(m_bin.begin() + from * kBlock, m_bin.begin() + to * kBlock);
    }
    size_t Heard()
    {
        m_drive->SettleSound();
        return m_rec->Blocks();
    }

    QTemporaryDir m_dir;
    std::vector<uint8_t> m_bin;
    aspi::DiscPtr m_disc;
};

TEST_F(SoundFromImage, PlayGivesExactlyTheBlocksOfItsRangeInOrder)
{
    // 00:02.00 to 00:04.00 of track 2
    const uint32_t from = kTrack2 + 150, to = kTrack2 + 300;
    ASSERT_EQ(PlayMsf(m_r, from, to), SS_COMP);
    EXPECT_EQ(Heard(), 0u) << "nothing is heard before the clock moves";
    m_clock.Advance(1000);
    EXPECT_EQ(Heard(), 75u);
    EXPECT_EQ(m_rec->Bytes(), Image(from, from + 75));
    m_clock.Advance(1500);   // past the end: nothing beyond the range
    EXPECT_EQ(Heard(), 150u);
    EXPECT_EQ(m_rec->Bytes(), Image(from, to));
    EXPECT_EQ(m_rec->Events(), (std::vector<std::string>{"open", "drain", "close"}));
    EXPECT_EQ(AudioStatus(m_r), 0x13) << "the position still runs on the clock";
    m_clock.Advance(1000);
    EXPECT_EQ(Heard(), 150u);
}

TEST_F(SoundFromImage, PauseHoldsTheSoundAndResumeGoesOnFromTheSameBlock)
{
    const uint32_t from = kTrack2 + 150;
    ASSERT_EQ(PlayMsf(m_r, from, from + 150), SS_COMP);
    m_clock.Advance(400);    // 30 blocks
    ASSERT_EQ(PauseResume(m_r, false), SS_COMP);
    EXPECT_EQ(Heard(), 30u);
    m_clock.Advance(5000);
    EXPECT_EQ(Heard(), 30u) << "paused: no bytes";
    ASSERT_EQ(PauseResume(m_r, true), SS_COMP);
    m_clock.Advance(1000);
    EXPECT_EQ(Heard(), 105u);
    EXPECT_EQ(m_rec->Bytes(), Image(from, from + 105));
    EXPECT_EQ(m_rec->Events(), std::vector<std::string>{"open"}) << "one stream through the pause";
}

TEST_F(SoundFromImage, EveryWayOfStoppingEndsTheSound)
{
    auto send = [this](std::initializer_list<uint8_t> cdb, uint32_t len = 0) { EXPECT_EQ(m_r.Run(cdb, len), SS_COMP); };
    const struct {
        const char* m_Name;
        std::function<void()> m_Stop;
    } cases[] = {
        {"START STOP UNIT eject", [&] { send({0x1B, 0, 0, 0, 0x02, 0}); }},
        {"tray opened by hand", [&] { m_drive->Eject(); }},
        {"bus device reset", [&] { ASSERT_EQ(ResetTarget(), SS_COMP); }},
        {"STOP PLAY/SCAN", [&] { send({0x4E, 0, 0, 0, 0, 0, 0, 0, 0, 0}); }},
        {"a read", [&] { send({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, kBlock); }},
        {"a new play of nothing", [&] { send({0x47, 0, 0, 0, 2, 0, 0, 2, 0, 0}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        UseImage();
        m_rec->Clear();
        ASSERT_EQ(PlayMsf(m_r, kTrack2, kTrack2 + 375), SS_COMP);
        m_clock.Advance(1000);
        c.m_Stop();
        m_clock.Advance(2000);
        EXPECT_EQ(Heard(), 75u);
        EXPECT_EQ(m_rec->Bytes(), Image(kTrack2, kTrack2 + 75));
        EXPECT_EQ(m_rec->Events(), (std::vector<std::string>{"open", "discard", "close"}));
    }
}

TEST_F(SoundFromImage, DrivesOfTheFileHaveSoundUnlessSoundIsZero)
{
    aspi::ClearMessages();
    auto adapter = aspi::VirtualAdapterFromIni("[Drive1]\n[Drive2]\nSound=0\n[Drive3]\nSound=loud\n", "/", "v.ini");
    ASSERT_TRUE(adapter);
    EXPECT_TRUE(adapter->DriveAt(0, 0)->Sound());
    EXPECT_FALSE(adapter->DriveAt(1, 0)->Sound());
    EXPECT_TRUE(adapter->DriveAt(2, 0)->Sound());
    ASSERT_EQ(aspi::Messages().size(), 1u);
    EXPECT_EQ(aspi::Messages()[0], "v.ini, [Drive3] Sound=loud: is not 0 or 1");
    aspi::ClearMessages();

    // the drive with Sound=0 plays without a sink
    m_config.reset();
    aspi::InstallAdapters({adapter});
    ASSERT_EQ(m_r.Run({0x47, 0, 0, 0, 2, 0, 0, 4, 0, 0}, 0, 0x48, 1), SS_COMP);
    m_clock.Advance(1000);
    adapter->DriveAt(1, 0)->SettleSound();
    EXPECT_TRUE(m_rec->Events().empty());
    aspi::ResetConfiguration();
}

// ---- the sound server through libpulse-simple, over a library the test provides ----

struct CFakePulse {
    bool m_Load = true;                  // the library is there
    bool m_AllSymbols = true;
    bool m_Server = true;                // pa_simple_new finds a server
    std::string m_Loaded;
    int m_Format = -1, m_Direction = -1;
    uint32_t m_Rate = 0;
    uint8_t m_Channels = 0;
    size_t m_Written = 0;
    std::vector<std::string> m_Calls;
};
CFakePulse g_pulse;
int g_stream;   // the address stands for the stream

struct CSampleSpec {
    int m_Format;
    uint32_t m_Rate;
    uint8_t m_Channels;
};
void* FakeNew(const char*, const char*, int dir, const char*, const char*, const CSampleSpec* ss, const void*,
              const void*, int* error)
{
    g_pulse.m_Direction = dir;
    g_pulse.m_Format = ss->m_Format;
    g_pulse.m_Rate = ss->m_Rate;
    g_pulse.m_Channels = ss->m_Channels;
    if (!g_pulse.m_Server) {
        *error = 6;
        return nullptr;
    }
    g_pulse.m_Calls.push_back("new");
    return &g_stream;
}
int FakeWrite(void* s, const void*, size_t bytes, int*)
{
    EXPECT_EQ(s, &g_stream);
    g_pulse.m_Written += bytes;
    return 0;
}
int FakeDrain(void*, int*) { return g_pulse.m_Calls.push_back("drain"), 0; }
int FakeFlush(void*, int*) { return g_pulse.m_Calls.push_back("flush"), 0; }
void FakeFree(void*) { g_pulse.m_Calls.push_back("free"); }
const char* FakeStrError(int e) { return e == 6 ? "Connection refused" : "?"; }

struct CFakePulseLoader : platform::LibraryLoader {
    platform::HMODULE Load(const std::string& name) override
    {
        g_pulse.m_Loaded = name;
        return g_pulse.m_Load ? &g_pulse : nullptr;
    }
    void* GetProc(platform::HMODULE, const std::string& symbol) override
    {
        const std::pair<const char*, void*> table[] = {
            {"pa_simple_new", reinterpret_cast<void*>(&FakeNew)},   {"pa_simple_write", reinterpret_cast<void*>(&FakeWrite)},
            {"pa_simple_drain", reinterpret_cast<void*>(&FakeDrain)}, {"pa_simple_flush", reinterpret_cast<void*>(&FakeFlush)},
            {"pa_simple_free", reinterpret_cast<void*>(&FakeFree)},   {"pa_strerror", reinterpret_cast<void*>(&FakeStrError)},
        };
        for (const auto& [name, fn] : table)
            if (symbol == name && (g_pulse.m_AllSymbols || symbol != "pa_simple_flush"))
                return fn;
        return nullptr;
    }
    bool Free(platform::HMODULE) override { return true; }
    std::string LastError() override { return "libpulse-simple.so.0: cannot open shared object file"; }
};

TEST(PulseSink, PlaysCdAudioThroughTheSimpleApi)
{
    g_pulse = {};
    CFakePulseLoader loader;
    platform::ScopedLibraryLoader use(loader);
    std::string error;
    std::unique_ptr<aspi::IAudioSink> sink = aspi::OpenPulseSink(&error);
    ASSERT_TRUE(sink) << error;
    EXPECT_EQ(g_pulse.m_Loaded, "libpulse-simple.so.0");
    EXPECT_EQ(g_pulse.m_Direction, 1) << "playback";
    EXPECT_EQ(g_pulse.m_Format, 3) << "signed 16-bit little-endian";
    EXPECT_EQ(g_pulse.m_Rate, 44100u);
    EXPECT_EQ(g_pulse.m_Channels, 2);
    const std::vector<uint8_t> block(kBlock, 7);
    EXPECT_EQ(sink->Write(block.data(), block.size()), 0);
    sink->Discard();
    sink.reset();
    EXPECT_EQ(g_pulse.m_Written, kBlock);
    EXPECT_EQ(g_pulse.m_Calls, (std::vector<std::string>{"new", "flush", "free"}));
}

TEST(PulseSink, MissingLibraryOrServerGivesNoSinkAndTheReason)
{
    const struct {
        bool m_Load, m_AllSymbols, m_Server;
        const char* m_Error;
    } cases[] = {
        {false, true, true, "libpulse-simple.so.0 is not installed (libpulse-simple.so.0: cannot open shared object file)"},
        {true, false, true, "libpulse-simple.so.0 lacks the pa_simple functions"},
        {true, true, false, "no sound server (Connection refused)"},
    };
    CFakePulseLoader loader;
    platform::ScopedLibraryLoader use(loader);
    for (const auto& c : cases) {
        g_pulse = {};
        g_pulse.m_Load = c.m_Load;
        g_pulse.m_AllSymbols = c.m_AllSymbols;
        g_pulse.m_Server = c.m_Server;
        std::string error;
        EXPECT_FALSE(aspi::OpenPulseSink(&error));
        EXPECT_EQ(error, c.m_Error);
    }
}

// No sound server: the default sink over a library loader that finds nothing.
struct CNoPulseLibrary {
    struct CFailing : platform::LibraryLoader {
        platform::HMODULE Load(const std::string&) override { return ++m_Loads, nullptr; }
        void* GetProc(platform::HMODULE, const std::string&) override { return nullptr; }
        bool Free(platform::HMODULE) override { return false; }
        std::string LastError() override { return "not found"; }
        std::atomic<int> m_Loads{0};
    } m_loader;
    platform::ScopedLibraryLoader m_use{m_loader};
};

class NoSoundServer : public CManualTime, public CNoPulseLibrary, public CVirtualDriveFixture {};

TEST_F(NoSoundServer, PlaysSilentlyAndSaysSoOnceAtMost)
{
    Use(aspi::MakeGeneratedDisc(2, 750));
    m_drive->SetSound(true);
    aspi::ClearMessages();
    aspi::ResetNoSoundReport();
    ::testing::internal::CaptureStderr();
    for (int play = 0; play < 2; ++play) {
        ASSERT_EQ(PlayMsf(m_r, 0, 300), SS_COMP);
        for (int step = 1; step <= 10; ++step) {
            m_clock.Advance(100);
            EXPECT_EQ(AudioStatus(m_r), 0x11);
            EXPECT_EQ(m_r.m_Buf[11], static_cast<uint8_t>(step * 75 / 10)) << "the position moves as ever";
            m_drive->SettleSound();
        }
        ASSERT_EQ(PauseResume(m_r, false), SS_COMP);
        ASSERT_EQ(PauseResume(m_r, true), SS_COMP);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "libwnaspi32: the drives play without sound: "
                    "libpulse-simple.so.0 is not installed (not found)\n");
    EXPECT_EQ(m_loader.m_Loads, 2) << "looked for once per play";
    EXPECT_TRUE(aspi::Messages().empty()) << "nothing for the program to show";
}

} // namespace
