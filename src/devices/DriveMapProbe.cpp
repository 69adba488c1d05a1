#include "devices/DriveMapProbe.h"

#include <cstring>

#include "aspi/aspi.h"
#include "devices/AspiDeviceInfo.h"
#include "devices/DeviceInfo.h"
#include "platform/DriveMap.h"
#include "platform/DriveMapRegistry.h"
#include "scsi/AspiBinding.h"

namespace {

// Targets of an adapter as the scan counts them; 0 when it does not answer.
uint8_t TargetsOf(uint8_t adapter)
{
    SRB_HAInquiry srb;
    std::memset(&srb, 0, sizeof(srb));
    srb.SRB_Cmd = SC_HA_INQUIRY;
    srb.SRB_HaId = adapter;
    if (SendASPI32Command(&srb) != SS_COMP)
        return 0;
    const uint8_t n = srb.HA_Unique[3];
    return (n == 8 || n == 16) ? n : 8;
}

} // namespace

int RefreshDriveMap(uint8_t adapterCount, PFN_GetASPI32DeviceNode deviceNode)
{
    std::vector<platform::MappedDrive> drives;
    AspiDeviceInfo aspi;
    for (uint8_t a = 0; a < adapterCount; ++a) {
        const uint8_t targets = TargetsOf(a);
        for (uint8_t t = 0; t < targets; ++t) {
            for (uint8_t l = 0; l < 8; ++l) {
                DeviceInfo dev;
                dev.m_HA = a;
                dev.m_Target = t;
                dev.m_LUN = l;
                if (aspi.GetDeviceType(dev) != SS_COMP || dev.m_DeviceType != DTYPE_CDROM)
                    continue;
                if (aspi.Identify(dev) != SS_COMP)
                    continue;
                platform::MappedDrive d;
                d.ha = a;
                d.target = t;
                d.lun = l;
                d.vendor = dev.m_Vendor;
                d.product = dev.m_Product;
                d.revision = dev.m_Revision;
                if (deviceNode) {
                    char node[256] = {};
                    // a node that did not fit is not used cut
                    const uint32_t n = deviceNode(a, t, l, node, sizeof(node));
                    if (n > 0 && n < sizeof(node)) {
                        node[sizeof(node) - 1] = 0;
                        d.deviceNode = node;
                    }
                }
                drives.push_back(std::move(d));
            }
        }
    }
    platform::GetDriveMap().Assign(std::move(drives));
    platform::InstallDriveMapRegistry();
    return static_cast<int>(platform::GetDriveMap().Drives().size());
}
