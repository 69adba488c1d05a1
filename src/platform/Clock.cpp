#include "platform/Clock.h"

#include <thread>

namespace platform {

uint32_t SystemClock::TickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::time_t SystemClock::Now() { return std::time(nullptr); }

void SystemClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SystemClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          const std::function<bool()>& ready, uint32_t timeoutMs)
{
    return cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

ManualClock::ManualClock(uint32_t startTick, std::time_t startTime)
    : m_tick(startTick), m_start(startTime), m_startTick(startTick)
{
}

std::time_t ManualClock::Now()
{
    return m_start.load() + static_cast<std::time_t>((m_tick.load() - m_startTick) / 1000);
}

void ManualClock::Advance(uint32_t ms)
{
    m_tick.fetch_add(ms);
    m_slept.fetch_add(ms);
}

void ManualClock::SetNow(std::time_t t)
{
    m_start = t - static_cast<std::time_t>((m_tick.load() - m_startTick) / 1000);
}

namespace {
std::atomic<int> g_waiting{0};
}

int ManualClock::Waiting() { return g_waiting.load(); }

bool ManualClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                          const std::function<bool()>& ready, uint32_t timeoutMs)
{
    if (timeoutMs == 0) // a poll: no grace, no time passes
        return ready();
    ++g_waiting;
    const bool signalled = cv.wait_for(lock, std::chrono::milliseconds(m_graceMs.load()), ready);
    --g_waiting;
    if (signalled)
        return true;
    Advance(timeoutMs);
    return ready();
}

namespace {
SystemClock g_systemClock;
std::atomic<Clock*> g_clock{&g_systemClock};
}

Clock& GetClock() { return *g_clock.load(); }

void SetClock(Clock* clock) { g_clock = clock ? clock : &g_systemClock; }

} // namespace platform
