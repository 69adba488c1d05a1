#pragma once
// Time for the whole program: steady milliseconds (GetTickCount), calendar
// seconds (time()) and Sleep. Tests install a ManualClock so that long waits
// cost no real time.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>

namespace platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual uint32_t TickCount() = 0;   // milliseconds, steady, wraps like GetTickCount
    virtual std::time_t Now() = 0;      // calendar seconds
    virtual void Sleep(uint32_t ms) = 0;
    // Waits on cv (lock held) until ready() or timeoutMs passed on this clock.
    // Returns ready().
    virtual bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         const std::function<bool()>& ready, uint32_t timeoutMs) = 0;
};

class SystemClock : public Clock {
public:
    uint32_t TickCount() override;
    std::time_t Now() override;
    void Sleep(uint32_t ms) override;
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 const std::function<bool()>& ready, uint32_t timeoutMs) override;
};

// Time moves only when told to: Advance, Sleep, or a wait that runs out.
// A wait first gives other threads (the pass-through layer's workers) a short
// real-time grace to signal; only when nothing came does it jump the clock by
// the whole time-out.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint32_t startTick = 1000, std::time_t startTime = 946684800);
    uint32_t TickCount() override { return m_tick.load(); }
    std::time_t Now() override;
    void Sleep(uint32_t ms) override { Advance(ms); }
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                 const std::function<bool()>& ready, uint32_t timeoutMs) override;

    void Advance(uint32_t ms);
    void SetNow(std::time_t t);
    void SetRealGrace(std::chrono::milliseconds grace) { m_graceMs = grace.count(); }
    uint64_t SleptMs() const { return m_slept.load(); }   // total advanced since creation
    // Threads now inside the wait of a manual clock (of any: a thread may
    // still be in one when its clock is gone). A test that moves the clock
    // waits for a worker to be asleep first, so it cannot read the moved time.
    static int Waiting();

private:
    std::atomic<uint32_t> m_tick;
    std::atomic<uint64_t> m_slept{0};
    std::atomic<std::time_t> m_start;
    uint32_t m_startTick;
    std::atomic<int64_t> m_graceMs{2000};
};

// The clock in use; SetClock(nullptr) restores the system clock.
Clock& GetClock();
void SetClock(Clock* clock);

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { SetClock(&c); }
    ~ScopedClock() { SetClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

inline uint32_t GetTickCount() { return GetClock().TickCount(); }
inline void Sleep(uint32_t ms) { GetClock().Sleep(ms); }

} // namespace platform
