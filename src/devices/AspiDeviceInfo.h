#pragma once
// The bus scan's command object: an AspiDevice with the two requests that
// identify a device.
#include "scsi/AspiDevice.h"

struct DeviceInfo;

class AspiDeviceInfo : public AspiDevice {
public:
    // SC_GET_DEV_TYPE for the record's address; the ASPI status.
    int GetDeviceType(DeviceInfo& info);
    // INQUIRY (56 bytes) for the record's address: fills vendor, product,
    // revision, ANSI version and the flags. Returns the request status; a
    // failure other than "no device" shows the ASPI error box.
    int Inquiry(DeviceInfo& info);
    // The same request without a box, for quiet probes.
    int Identify(DeviceInfo& info);
};
