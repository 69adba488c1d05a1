#pragma once
// The binding of the pass-through layer ("wnaspi32.dll", here libwnaspi32.so),
// made once by the document. SendASPI32Command is kept in one process-wide
// pointer that every request uses.
#include <cstdint>
#include <string>
#include <vector>

#include "aspi/aspi.h"
#include "platform/Library.h"

// A message of the layer about its configuration or a device, with the
// drive it concerns (0xFF where it names none: target 0xFF for a whole host
// adapter, all 0xFF for none at all).
struct AspiMessage {
    std::string m_Text;
    uint8_t m_HA = 0xFF, m_Target = 0xFF, m_LUN = 0xFF;
};

struct AspiBinding {
    platform::HMODULE m_hModule = nullptr;
    PFN_GetASPI32SupportInfo m_GetSupportInfo = nullptr;
    PFN_SendASPI32Command m_SendCommand = nullptr;
    PFN_GetASPI32Message m_GetMessage = nullptr;   // optional; older layers lack it
    uint32_t m_SupportInfo = 0;   // bits 8-15 status, bits 0-7 adapter count
    int m_Ready = 0;

    AspiBinding() = default;
    ~AspiBinding() { Unbind(); }
    AspiBinding(const AspiBinding&) = delete;
    AspiBinding& operator=(const AspiBinding&) = delete;

    uint8_t SupportStatus() const { return static_cast<uint8_t>(m_SupportInfo >> 8); }
    uint8_t AdapterCount() const { return static_cast<uint8_t>(m_SupportInfo & 0xFF); }

    // Loads the layer by name through the platform's loader and looks up the
    // entry points; fills the fields and sets the process-wide pointer.
    void Bind(const char* name = "wnaspi32.dll");
    // The layer's messages, in order; none without the optional entry point.
    std::vector<AspiMessage> Messages() const;
    // Frees the module when one is held (also done by the destructor).
    void Unbind();
};

// The process-wide SendASPI32Command (nullptr until bound). Tests may set
// their own pass-through here.
extern PFN_SendASPI32Command g_SendASPI32Command;
// The layer's optional SetASPI32DigitalPlayback (nullptr: a layer without it).
extern PFN_SetASPI32DigitalPlayback g_SetASPI32DigitalPlayback;
// Sends through g_SendASPI32Command; without one the request fails with
// SS_INVALID_SRB (also written into the block's SRB_Status).
uint32_t SendASPI32Command(void* srb);
