#pragma once
// Auto-reset event (CreateEventA with bManualReset FALSE). The pass-through
// layer signals it through the SRB's post-procedure handle: the handle is an
// Event*, and the layer calls Set() on it. Waits run on the platform clock.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

constexpr uint32_t WAIT_OBJECT_0 = 0x00000000;
constexpr uint32_t WAIT_TIMEOUT = 0x00000102;

class Event {
public:
    virtual ~Event() = default;
    virtual void Set();
    virtual void Reset();
    // WAIT_OBJECT_0 when signalled (the event resets itself), WAIT_TIMEOUT otherwise.
    virtual uint32_t Wait(uint32_t timeoutMs);
    bool IsSet();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_signalled = false;
};

// CreateEventA: nullptr when no event could be made.
std::unique_ptr<Event> CreateEvent();

// Tests replace how events are made (to count resets, or to make creation
// fail by returning nullptr); an empty function restores the default.
using EventFactory = std::function<std::unique_ptr<Event>()>;
void SetEventFactory(EventFactory factory);

} // namespace platform
