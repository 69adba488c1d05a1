#pragma once
// Fills the process's drive map from the pass-through layer: every CD-ROM on
// every adapter, found quietly (no boxes), then serves the registry view the
// drive-letter lookup reads.
#include <cstdint>

#include "aspi/aspi.h"

// Optional entry point of the layer (PFN_GetASPI32DeviceNode in aspi.h): the
// device node of an address ("/dev/sg1"); 0 for a drive without one.
constexpr const char* kDeviceNodeEntryPoint = "GetASPI32DeviceNode";

// Returns the number of CD-ROMs mapped.
int RefreshDriveMap(uint8_t adapterCount, PFN_GetASPI32DeviceNode deviceNode = nullptr);
