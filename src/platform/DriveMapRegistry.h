#pragma once
// The registry view served on Linux: "SYSTEM\MountedDevices" as the NT 5
// family keeps it, one "\DosDevices\X:" value per drive of the drive map,
// whose UTF-16LE data names the drive the way that system does
// ("\??\SCSI#CdRom&Ven_<vendor>&Prod_<product>&Rev_<revision>#...").
#include <memory>
#include <string>

#include "platform/DriveMap.h"
#include "platform/Registry.h"

namespace platform {

// The device text of one drive: fields with trailing blanks removed, the
// remaining blanks written as underscores, then an instance part.
std::string MountedDeviceText(const MappedDrive& drive);

std::unique_ptr<MemoryRegistry> BuildDriveMapRegistry(const DriveMap& map);

// Rebuilds the view from the process's drive map and makes it the registry
// the program reads.
void InstallDriveMapRegistry();

} // namespace platform
