#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/Clock.h"
#include "platform/Event.h"

namespace {

using namespace std::chrono;

TEST(ManualClock, LongWaitsCostNoRealTime)
{
    platform::ManualClock clock;
    platform::ScopedClock use(clock);
    const auto realStart = steady_clock::now();
    const uint32_t start = platform::GetTickCount();
    // A not-ready poll: 500 ms steps up to 6000 ms.
    int polls = 0;
    while (platform::GetTickCount() - start < 6000) {
        platform::Sleep(500);
        ++polls;
    }
    EXPECT_EQ(polls, 12);
    EXPECT_EQ(platform::GetTickCount() - start, 6000u);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - realStart).count(), 100);
}

TEST(ManualClock, EventTimesOutOnTheClockAndSignalsFromAnotherThread)
{
    platform::ManualClock clock;
    clock.SetRealGrace(milliseconds(20));
    platform::ScopedClock use(clock);
    auto event = platform::CreateEvent();
    ASSERT_TRUE(event);

    const uint32_t start = platform::GetTickCount();
    EXPECT_EQ(event->Wait(5000), platform::WAIT_TIMEOUT);
    EXPECT_EQ(platform::GetTickCount() - start, 5000u);

    clock.SetRealGrace(milliseconds(5000));
    std::thread worker([&] { event->Set(); });
    EXPECT_EQ(event->Wait(5000), platform::WAIT_OBJECT_0);
    worker.join();
    EXPECT_FALSE(event->IsSet()); // auto-reset
}

TEST(ManualClock, CalendarTimeFollowsTicks)
{
    platform::ManualClock clock(0, 1000);
    clock.Advance(2500);
    EXPECT_EQ(clock.Now(), 1002);
    clock.SetNow(5000);
    EXPECT_EQ(clock.Now(), 5000);
}

TEST(ManualClock, ZeroTimeoutPollsWithoutWaiting)
{
    platform::ManualClock clock; // the default real-time grace is long
    platform::ScopedClock use(clock);
    auto event = platform::CreateEvent();
    const auto realStart = steady_clock::now();
    EXPECT_EQ(event->Wait(0), platform::WAIT_TIMEOUT);
    event->Set();
    EXPECT_EQ(event->Wait(0), platform::WAIT_OBJECT_0);
    EXPECT_EQ(clock.SleptMs(), 0u);
    EXPECT_LT(duration_cast<milliseconds>(steady_clock::now() - realStart).count(), 500);
}

// The program closes a request's event as soon as its wait returns, while
// the layer's thread may still be inside Set(). A race detector build
// (-fsanitize=thread) reports it when Set notifies after unlocking.
TEST(Event, MayBeDestroyedAsSoonAsItsWaitReturns)
{
    for (int i = 0; i < 2000; ++i) {
        auto event = platform::CreateEvent();
        std::thread worker([e = event.get()] { e->Set(); });
        while (event->Wait(0) != platform::WAIT_OBJECT_0)
            std::this_thread::yield();
        event.reset();
        worker.join();
    }
}

TEST(Event, FactoryCanFail)
{
    platform::SetEventFactory([] { return std::unique_ptr<platform::Event>(); });
    EXPECT_EQ(platform::CreateEvent(), nullptr);
    platform::SetEventFactory({});
    EXPECT_NE(platform::CreateEvent(), nullptr);
}

} // namespace
