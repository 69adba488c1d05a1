// How a request is waited for: completion at once, through the event, never;
// the not-ready wait before a table of contents is read.
#include <gtest/gtest.h>

#include <functional>

#include "FakeAspi.h"
#include "ScsiTestUtil.h"
#include "common/RecordedBoxes.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"

namespace {

// Counts the events made and the resets they get.
class CountingEvents {
public:
    CountingEvents()
    {
        platform::SetEventFactory([this]() -> std::unique_ptr<platform::Event> {
            ++created;
            if (fail)
                return nullptr;
            return std::make_unique<Counting>(this);
        });
    }
    ~CountingEvents() { platform::SetEventFactory({}); }
    int created = 0;
    int resets = 0;
    bool fail = false;

private:
    struct Counting : platform::Event {
        explicit Counting(CountingEvents* owner) : m_owner(owner) {}
        void Reset() override
        {
            ++m_owner->resets;
            platform::Event::Reset();
        }
        CountingEvents* m_owner;
    };
};

struct ExecutionTest : ::testing::Test {
    ExecutionTest() { clock.SetRealGrace(std::chrono::milliseconds(20)); }
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    RecordedBoxes boxes;
    CountingEvents events;
    FakeAspi fake;
    AspiDevice device;
};

TEST_F(ExecutionTest, ImmediateCompletionIsNotWaitedOn)
{
    FakeAnswer answer = FakeAspi::Check(3, 0x11, 0x05);
    fake.Push(answer);
    EXPECT_EQ(device.TestUnitReady(TestDevice()), SS_ERR);
    EXPECT_EQ(clock.SleptMs(), 0u);
    EXPECT_EQ(events.resets, 0);
    // Status and sense stay in the block for decoding.
    EXPECT_EQ(device.m_SRB.SRB_Status, SS_ERR);
    EXPECT_EQ(device.DecodeSense().ASC, 0x11);
}

TEST_F(ExecutionTest, SignalledCompletionResetsTheEventOnce)
{
    FakeAnswer answer = FakeAspi::Ok();
    answer.completion = Completion::Signalled;
    fake.Push(answer);
    EXPECT_EQ(device.TestUnitReady(TestDevice()), 1);
    EXPECT_EQ(events.resets, 1);
    EXPECT_EQ(clock.SleptMs(), 0u);
}

TEST_F(ExecutionTest, RequestThatNeverCompletesTimesOutAndIsAborted)
{
    FakeAnswer answer;
    answer.completion = Completion::Never;
    fake.Push(answer);
    EXPECT_EQ(device.TestUnitReady(TestDevice()), 0);
    EXPECT_EQ(clock.SleptMs(), 5000u);
    EXPECT_EQ(events.resets, 0);
    ASSERT_EQ(fake.requests.size(), 2u);
    EXPECT_EQ(fake.requests[1].cmd, SC_ABORT_SRB);
    EXPECT_EQ(fake.requests[1].toAbort, &device.m_SRB);
    EXPECT_EQ(fake.requests[1].haId, 1);
}

TEST_F(ExecutionTest, NoEventSendsNothing)
{
    events.fail = true;
    uint8_t buffer[2352];
    TOCInfo toc;
    EXPECT_EQ(device.TestUnitReady(TestDevice()), -1);
    EXPECT_EQ(device.ReadCD(TestDevice(), 0, 1, buffer), -1);
    EXPECT_EQ(device.PlayMSF(TestDevice(), 150, 75), -1);
    EXPECT_TRUE(fake.requests.empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ExecutionTest, NoEventForTheOwnCommandAfterThePreliminaryOnes)
{
    // The preliminary commands get their events; the command's own cannot
    // be made: -1, and no box, as for every command without an event.
    const struct {
        const char* name;
        int preliminaries;
        std::function<int(AspiDevice&)> run;
    } cases[] = {
        {"SetCDSpeedMMC", 1, [](AspiDevice& d) { return d.SetCDSpeedMMC(TestDevice(), 8); }},
        {"StopPause", 2, [](AspiDevice& d) { return d.StopPause(TestDevice(), false); }},
        {"LoadEject", 3, [](AspiDevice& d) { return d.LoadEject(TestDevice(), false); }},
    };
    for (const auto& c : cases) {
        FakeAspi recording;
        recording.Push(FakeAspi::Ok());
        recording.Push(FakeAspi::Ok(PositionResponse(0x11)));
        recording.Push(FakeAspi::Ok());
        int made = 0;
        platform::SetEventFactory([&made, &c]() -> std::unique_ptr<platform::Event> {
            return ++made <= c.preliminaries ? std::make_unique<platform::Event>() : nullptr;
        });
        AspiDevice d;
        EXPECT_EQ(c.run(d), -1) << c.name;
        EXPECT_EQ(int(recording.requests.size()), std::min(c.preliminaries, 3)) << c.name;
        EXPECT_TRUE(boxes.Boxes().empty()) << c.name;
        boxes.Clear();
    }
}

TEST_F(ExecutionTest, ReadTocWithoutEventLeavesTheModel)
{
    TOCInfo toc;
    toc.First = 0;
    toc.Last = 3;
    toc.Artist = "kept";
    events.fail = false;
    fake.Push(FakeAspi::Ok());   // TEST UNIT READY; its event is made before
    int made = 0;
    platform::SetEventFactory([&made]() -> std::unique_ptr<platform::Event> {
        return ++made == 1 ? std::make_unique<platform::Event>() : nullptr;
    });
    EXPECT_EQ(device.ReadTOC(TestDevice(), toc), -1);
    EXPECT_EQ(toc.Last, 3);
    EXPECT_EQ(toc.Artist, "kept");
    EXPECT_EQ(fake.Opcodes(), std::vector<int>{0x00});
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ExecutionTest, BecomingReadyIsPolledEvery500msUntilReady)
{
    std::vector<uint32_t> at;
    const uint32_t t0 = clock.TickCount();
    int ready = 4;   // answers not ready this many times
    fake.responder = [&](const FakeRequest& req) {
        if (req.cdb[0] != 0x00)
            return FakeAspi::Ok(TocResponse(1, 1, {{0, 0}, {0, 1000}}));
        at.push_back(clock.TickCount() - t0);
        return ready-- > 0 ? FakeAspi::Check(2, 0x04, 0x01) : FakeAspi::Ok();
    };
    TOCInfo toc;
    EXPECT_EQ(device.ReadTOC(TestDevice(), toc), 1);
    EXPECT_EQ(at, (std::vector<uint32_t>{0, 500, 1000, 1500, 2000}));
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(ExecutionTest, NotReadyGivesUpAfter6000msWithElevenRetries)
{
    for (uint8_t ascq : {uint8_t(0x01), uint8_t(0x03)}) {
        SCOPED_TRACE(int(ascq));
        boxes.Clear();
        fake.requests.clear();
        std::vector<uint32_t> at;
        const uint32_t t0 = clock.TickCount();
        fake.responder = [&](const FakeRequest&) {
            at.push_back(clock.TickCount() - t0);
            return FakeAspi::Check(2, 0x04, ascq);
        };
        TOCInfo toc;
        toc.Last = 7;
        EXPECT_EQ(device.ReadTOC(TestDevice(), toc), -2);
        EXPECT_EQ(toc.Last, 7);
        ASSERT_EQ(at.size(), 12u);   // the first try and 11 retries
        for (size_t i = 0; i < at.size(); ++i)
            EXPECT_EQ(at[i], 500 * i);
        EXPECT_EQ(clock.TickCount() - t0, 6000u);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, ascq == 1 ? "Logical unit is in process of becoming ready.\nTry again later!"
                                                   : "Logical unit not ready.\nTry again later!");
    }
}

TEST_F(ExecutionTest, EmptyDriveIsReportedAtOnce)
{
    fake.Push(FakeAspi::Check(2, 0x3A, 0x00));
    TOCInfo toc;
    EXPECT_EQ(device.ReadTOC(TestDevice(), toc), -2);
    EXPECT_EQ(clock.SleptMs(), 0u);
    EXPECT_EQ(fake.Opcodes(), std::vector<int>{0x00});
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "No CD-ROM in drive");
    EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO detected an ASPI-error");
    EXPECT_EQ(boxes.Boxes()[0].style, platform::MB_ICONERROR);
}

} // namespace
