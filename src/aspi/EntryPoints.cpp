// The layer's two entry points: adapter count, and the dispatch of request
// blocks to the host adapters of the current configuration.
#include <algorithm>
#include <cstring>

#include "aspi/Layer.h"
#include "aspi/virtual/VirtualHost.h"

namespace aspi {

namespace {

void PutText(uint8_t* field, const std::string& text)
{
    std::memset(field, ' ', 16);
    std::memcpy(field, text.data(), std::min<size_t>(text.size(), 16));
}

uint32_t HostAdapterInquiry(SRB_HAInquiry* srb, const std::vector<AdapterPtr>& adapters)
{
    if (srb->SRB_HaId >= adapters.size())
        return srb->SRB_Status = SS_INVALID_HA;
    const CHostAdapter& ha = *adapters[srb->SRB_HaId];
    srb->HA_Count = static_cast<uint8_t>(adapters.size());
    srb->HA_SCSI_ID = 7;
    PutText(srb->HA_ManagerId, "KALVO ASPI");
    PutText(srb->HA_Identifier, ha.Identifier());
    std::memset(srb->HA_Unique, 0, sizeof srb->HA_Unique);
    srb->HA_Unique[0] = static_cast<uint8_t>(ha.AlignmentMask());
    srb->HA_Unique[1] = static_cast<uint8_t>(ha.AlignmentMask() >> 8);
    srb->HA_Unique[2] = 0x02;                  // residual byte count supported
    srb->HA_Unique[3] = ha.MaxTargets();
    const uint32_t maxTransfer = ha.MaxTransfer();
    for (int i = 0; i < 4; ++i)
        srb->HA_Unique[4 + i] = static_cast<uint8_t>(maxTransfer >> (8 * i));
    return srb->SRB_Status = SS_COMP;
}

} // namespace

uint32_t GetSupportInfo()
{
    const size_t count = std::min<size_t>(CurrentAdapters().size(), 255);
    if (count == 0)
        return static_cast<uint32_t>(SS_NO_ADAPTERS) << 8;
    return (static_cast<uint32_t>(SS_COMP) << 8) | static_cast<uint32_t>(count);
}

uint32_t GetDeviceNode(uint8_t ha, uint8_t target, uint8_t lun, char* buf, uint32_t size)
{
    const std::vector<AdapterPtr> adapters = CurrentAdapters();
    const std::string node = ha < adapters.size() ? adapters[ha]->DeviceNode(target, lun) : std::string();
    if (buf && size > 0) {
        const size_t n = std::min<size_t>(node.size(), size - 1);
        std::memcpy(buf, node.data(), n);
        buf[n] = '\0';
    }
    return static_cast<uint32_t>(node.size());
}

uint32_t SetDigitalPlayback(uint8_t ha, uint8_t target, uint8_t lun, uint8_t on, uint8_t readCommand,
                            uint8_t earlyRelative)
{
    const std::vector<AdapterPtr> adapters = CurrentAdapters();
    return ha < adapters.size() && adapters[ha]->SetDigitalPlayback(target, lun, on != 0, readCommand, earlyRelative != 0)
        ? 1
        : 0;
}

uint32_t SendCommand(void* block)
{
    if (!block)
        return SS_INVALID_SRB;
    auto* header = static_cast<uint8_t*>(block);   // SRB_Cmd, SRB_Status, SRB_HaId, SRB_Flags
    const uint8_t cmd = header[0];
    if (cmd == SC_ABORT_SRB) {
        auto* srb = static_cast<SRB_Abort*>(block);
        if (srb->SRB_ToAbort) {
            const std::vector<AdapterPtr> adapters = CurrentAdapters();
            const uint8_t ha = header[2];
            if (!(ha < adapters.size() && adapters[ha]->EndOverdue(srb->SRB_ToAbort)))
                CPendingRequests::Instance().Abort(srb->SRB_ToAbort);
        }
        return srb->SRB_Status = SS_COMP;
    }
    const std::vector<AdapterPtr> adapters = CurrentAdapters();
    if (cmd == SC_HA_INQUIRY)
        return HostAdapterInquiry(static_cast<SRB_HAInquiry*>(block), adapters);
    const uint8_t ha = header[2];
    if (cmd != SC_GET_DEV_TYPE && cmd != SC_EXEC_SCSI_CMD && cmd != SC_RESET_DEV)
        return header[1] = SS_INVALID_CMD;
    if (ha >= adapters.size())
        return header[1] = SS_INVALID_HA;
    const AdapterPtr adapter = adapters[ha];
    switch (cmd) {
    case SC_GET_DEV_TYPE: {
        auto* srb = static_cast<SRB_GDEVBlock*>(block);
        uint8_t type = DTYPE_UNKNOWN;
        const uint8_t status = adapter->DeviceType(srb->SRB_Target, srb->SRB_Lun, &type);
        if (status == SS_COMP)
            srb->SRB_DeviceType = type;
        return srb->SRB_Status = status;
    }
    case SC_EXEC_SCSI_CMD: {
        auto* srb = static_cast<SRB_ExecSCSICmd*>(block);
        if (srb->SRB_CDBLen == 0 || srb->SRB_CDBLen > sizeof srb->CDBByte
            || (srb->SRB_BufLen > 0 && !srb->SRB_BufPointer))
            return srb->SRB_Status = SS_INVALID_SRB;
        return adapter->Execute(srb);
    }
    default:
        return adapter->Reset(static_cast<SRB_BusDeviceReset*>(block));
    }
}

} // namespace aspi
