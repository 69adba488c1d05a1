#include "devices/HostAdapterInquiry.h"

#include <cctype>
#include <cstring>

#include "aspi/aspi.h"
#include "devices/DeviceInfo.h"
#include "platform/MessageBox.h"
#include "scsi/AspiBinding.h"

int HostAdapterInquiry(uint8_t adapter, HostAdapterInfo& info)
{
    SRB_HAInquiry srb;
    std::memset(&srb, 0, sizeof(srb));
    srb.SRB_Cmd = SC_HA_INQUIRY;
    srb.SRB_HaId = adapter;
    const int result = static_cast<int>(SendASPI32Command(&srb));
    if (result != SS_COMP) {
        platform::MessageBox(
            QString::asprintf("An error occured during execution of the 'Host Adapter Inquiry' command.\nError# %i", result),
            "KALVO detected an error", platform::MB_ICONERROR);
        return -1;
    }

    const uint8_t* u = srb.HA_Unique;
    info.m_SCSIId = srb.HA_SCSI_ID;
    std::memcpy(info.m_Manager, srb.HA_ManagerId, 16);
    TrimInquiryText(info.m_Manager, 16);
    std::memcpy(info.m_Identifier, srb.HA_Identifier, 16);
    TrimInquiryText(info.m_Identifier, 16);
    for (char& c : info.m_Identifier)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    info.m_MaxTransferLength = uint32_t(u[4]) | uint32_t(u[5]) << 8 | uint32_t(u[6]) << 16 | uint32_t(u[7]) << 24;
    info.m_MaxTargets = (u[3] == 8 || u[3] == 16) ? u[3] : 8;
    info.m_ResidualByteCount = (u[2] & 0x02) ? 1 : 0;
    info.m_AlignmentMask = u[0] | u[1] << 8;
    std::memcpy(info.m_Unique, u, 16);
    return 0;
}

int GetDeviceType(DeviceInfo& info)
{
    SRB_GDEVBlock srb;
    std::memset(&srb, 0, sizeof(srb));
    srb.SRB_Cmd = SC_GET_DEV_TYPE;
    srb.SRB_HaId = info.m_HA;
    srb.SRB_Target = info.m_Target;
    srb.SRB_Lun = info.m_LUN;
    info.m_DeviceType = 255;
    const int result = static_cast<int>(SendASPI32Command(&srb));
    if (result == SS_COMP)
        info.m_DeviceType = srb.SRB_DeviceType;
    return result;
}
