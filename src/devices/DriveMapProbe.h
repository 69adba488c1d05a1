#pragma once
// Fills the process's drive map from the pass-through layer: every CD-ROM on
// every adapter, found quietly (no boxes), then serves the registry view the
// drive-letter lookup reads.
#include <cstdint>

// Optional entry point of the layer: the device node of an address
// ("/dev/sg1"), written NUL-terminated into buffer; returns its length, 0
// for a drive without one (virtual drives).
using PFN_GetASPI32DeviceNode = uint32_t (*)(uint8_t ha, uint8_t target, uint8_t lun, char* buffer,
                                             uint32_t size);
constexpr const char* kDeviceNodeEntryPoint = "GetASPI32DeviceNode";

// Returns the number of CD-ROMs mapped.
int RefreshDriveMap(uint8_t adapterCount, PFN_GetASPI32DeviceNode deviceNode = nullptr);
