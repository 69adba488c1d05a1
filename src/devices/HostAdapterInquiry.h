#pragma once
// The two synchronous ASPI requests of the bus scan.
#include <cstdint>

struct HostAdapterInfo;
struct DeviceInfo;

// SC_HA_INQUIRY for one adapter. 0 on success; -1 after the error box.
int HostAdapterInquiry(uint8_t adapter, HostAdapterInfo& info);

// SC_GET_DEV_TYPE for the address in info; the type is stored when the
// request answers SS_COMP. Returns the ASPI status.
int GetDeviceType(DeviceInfo& info);
