#pragma once
// Sends requests to the layer the way the program does: one block, its own
// event, a wait of at most 5000 ms on the platform clock.
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "aspi/aspi.h"
#include "aspi/virtual/VirtualHost.h"
#include "platform/Event.h"

struct CRequest {
    SRB_ExecSCSICmd m_Srb {};
    std::vector<uint8_t> m_Buf;
    std::unique_ptr<platform::Event> m_Event = platform::CreateEvent();
    uint32_t m_Returned = 0;

    // Builds the block; the buffer is filled with 0xEE so untouched bytes show.
    void Prepare(std::initializer_list<uint8_t> cdb, uint32_t bufLen, uint8_t flags = 0x48, uint8_t ha = 0,
                 uint8_t target = 0, uint8_t lun = 0)
    {
        std::memset(&m_Srb, 0, sizeof m_Srb);
        m_Buf.assign(bufLen, 0xEE);
        m_Srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        m_Srb.SRB_Flags = flags;
        m_Srb.SRB_HaId = ha;
        m_Srb.SRB_Target = target;
        m_Srb.SRB_Lun = lun;
        m_Srb.SRB_SenseLen = SENSE_LEN;
        m_Srb.SRB_BufLen = bufLen;
        m_Srb.SRB_BufPointer = bufLen ? m_Buf.data() : nullptr;
        m_Srb.SRB_CDBLen = static_cast<uint8_t>(cdb.size());
        m_Srb.SRB_PostProc = m_Event.get();
        std::copy(cdb.begin(), cdb.end(), m_Srb.CDBByte);
    }
    uint32_t Send()
    {
        m_Returned = aspi::SendCommand(&m_Srb);
        return m_Returned;
    }
    // Send and wait as the program does; returns SRB_Status.
    uint8_t Wait(uint32_t timeoutMs = 5000)
    {
        if (m_Returned == SS_PENDING)
            m_Event->Wait(timeoutMs);
        return __atomic_load_n(&m_Srb.SRB_Status, __ATOMIC_ACQUIRE);
    }
    uint8_t Run(std::initializer_list<uint8_t> cdb, uint32_t bufLen, uint8_t flags = 0x48, uint8_t target = 0,
                uint8_t ha = 0)
    {
        Prepare(cdb, bufLen, flags, ha, target);
        Send();
        return Wait();
    }
    std::vector<uint8_t> Data(size_t n) const { return std::vector<uint8_t>(m_Buf.begin(), m_Buf.begin() + n); }
    // key/asc/ascq as one number, 0x053A00 style
    uint32_t Sense() const
    {
        return (uint32_t(m_Srb.SenseArea[2] & 0x0F) << 16) | (uint32_t(m_Srb.SenseArea[12]) << 8) | m_Srb.SenseArea[13];
    }
};
