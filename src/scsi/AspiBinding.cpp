#include "scsi/AspiBinding.h"

PFN_SendASPI32Command g_SendASPI32Command = nullptr;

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
    m_SendCommand = reinterpret_cast<PFN_SendASPI32Command>(platform::GetProcAddress(m_hModule, "SendASPI32Command"));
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
    m_SendCommand = nullptr;
    m_GetSupportInfo = nullptr;
    m_Ready = 0;
}
