#include "platform/Event.h"

#include "platform/Clock.h"

namespace platform {

void Event::Set()
{
    // Notify under the lock: a waiter that sees the signal may destroy the
    // event at once (each request closes its own), so Set must be done with
    // the condition variable before the waiter can get the mutex back.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = true;
    m_cv.notify_all();
}

void Event::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_signalled = false;
}

bool Event::IsSet()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_signalled;
}

uint32_t Event::Wait(uint32_t timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!GetClock().WaitFor(m_cv, lock, [this] { return m_signalled; }, timeoutMs))
        return WAIT_TIMEOUT;
    m_signalled = false; // auto-reset
    return WAIT_OBJECT_0;
}

namespace {
EventFactory g_factory;
}

std::unique_ptr<Event> CreateEvent()
{
    if (g_factory)
        return g_factory();
    return std::make_unique<Event>();
}

void SetEventFactory(EventFactory factory) { g_factory = std::move(factory); }

} // namespace platform
