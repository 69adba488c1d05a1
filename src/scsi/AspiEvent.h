#pragma once
// The wait object of one request: its own auto-reset event, the wait result,
// the request status and the time-out (5000 ms).
#include <cstdint>
#include <memory>

#include "platform/Event.h"

class AspiEvent {
public:
    std::unique_ptr<platform::Event> m_hEvent;  // closed when the object goes
    uint32_t m_WaitResult = 0;
    int32_t m_Status = 0;
    uint16_t m_Timeout = 5000;

    AspiEvent() = default;
    AspiEvent(const AspiEvent&) = delete;
    AspiEvent& operator=(const AspiEvent&) = delete;

    // Makes the event (auto-reset, not signalled); false when none was made.
    bool Create();
    // The handle to put into SRB_PostProc.
    void* Handle() const { return m_hEvent.get(); }
    // Sends the request block (any block with SRB_Status at byte 1), waits for
    // a pending request up to m_Timeout and leaves SRB_Status in m_Status.
    // A request still pending when the wait ends is aborted in the layer, so
    // neither the block nor its buffer is written afterwards; its status
    // stays 0.
    void Execute(void* srb);
};
