#include "scsi/AspiEvent.h"

#include "aspi/aspi.h"
#include "scsi/AspiBinding.h"

bool AspiEvent::Create()
{
    m_hEvent = platform::CreateEvent();
    return m_hEvent != nullptr;
}

void AspiEvent::Execute(void* srb)
{
    auto* block = static_cast<uint8_t*>(srb);
    const uint32_t sent = SendASPI32Command(srb);
    if (sent == SS_PENDING && m_hEvent) {
        m_WaitResult = m_hEvent->Wait(m_Timeout);
        if (m_WaitResult == platform::WAIT_OBJECT_0) {
            m_hEvent->Reset();
        } else {
            // Take the block back from the layer before its buffer goes away.
            SRB_Abort abort{};
            abort.SRB_Cmd = SC_ABORT_SRB;
            abort.SRB_HaId = block[offsetof(SRB_ExecSCSICmd, SRB_HaId)];
            abort.SRB_ToAbort = srb;
            SendASPI32Command(&abort);
        }
    }
    m_Status = block[offsetof(SRB_ExecSCSICmd, SRB_Status)];
}
