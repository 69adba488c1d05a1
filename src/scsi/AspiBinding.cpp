#include "scsi/AspiBinding.h"

#include <algorithm>

PFN_SendASPI32Command g_SendASPI32Command = nullptr;
PFN_SetASPI32DigitalPlayback g_SetASPI32DigitalPlayback = nullptr;

uint32_t SendASPI32Command(void* srb)
{
    if (g_SendASPI32Command)
        return g_SendASPI32Command(srb);
    static_cast<uint8_t*>(srb)[offsetof(SRB_ExecSCSICmd, SRB_Status)] = SS_INVALID_SRB;
    return SS_INVALID_SRB;
}

void AspiBinding::Bind(const char* name)
{
    m_hModule = platform::LoadLibraryA(name);
    if (!m_hModule)
        return;
    m_GetSupportInfo = reinterpret_cast<PFN_GetASPI32SupportInfo>(platform::GetProcAddress(m_hModule, "GetASPI32SupportInfo"));
    if (!m_GetSupportInfo) {
        m_SupportInfo = 0;
        return;
    }
    m_SupportInfo = m_GetSupportInfo();
    // the messages arise while the layer reads its configuration, just done
    m_GetMessage = reinterpret_cast<PFN_GetASPI32Message>(platform::GetProcAddress(m_hModule, "GetASPI32Message"));
    m_SendCommand = reinterpret_cast<PFN_SendASPI32Command>(platform::GetProcAddress(m_hModule, "SendASPI32Command"));
    g_SetASPI32DigitalPlayback = reinterpret_cast<PFN_SetASPI32DigitalPlayback>(
        platform::GetProcAddress(m_hModule, "SetASPI32DigitalPlayback"));
    if (m_SendCommand) {
        g_SendASPI32Command = m_SendCommand;
        m_Ready = 1;
    }
}

void AspiBinding::Unbind()
{
    if (m_hModule) {
        platform::FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
    if (m_SendCommand && g_SendASPI32Command == m_SendCommand)
        g_SendASPI32Command = nullptr;
    g_SetASPI32DigitalPlayback = nullptr;
    m_SendCommand = nullptr;
    m_GetSupportInfo = nullptr;
    m_GetMessage = nullptr;
    m_Ready = 0;
}

std::vector<AspiMessage> AspiBinding::Messages() const
{
    std::vector<AspiMessage> messages;
    // a bound on the count keeps a faulty layer from holding the program
    for (uint32_t i = 0; m_GetMessage && i < 1000; ++i) {
        AspiMessage m;
        const uint32_t length = m_GetMessage(i, &m.m_HA, &m.m_Target, &m.m_LUN, nullptr, 0);
        if (length == 0)
            break;
        std::vector<char> text(std::min<uint32_t>(length, 4096) + 1, '\0');
        m_GetMessage(i, &m.m_HA, &m.m_Target, &m.m_LUN, text.data(), static_cast<uint32_t>(text.size()));
        m.m_Text = text.data();
        messages.push_back(std::move(m));
    }
    return messages;
}
