#pragma once
// The virtual drive configuration file, ~/.config/BRELLWICK/virtual-drives.ini:
// one section per drive ([Drive1], [Drive2], ... in file order, targets 0-7
// of the host adapter "VIRTUAL"); [VirtualDrives] Enabled=0 turns them all
// off. No file: one drive with the demo disc. Entries that cannot be used
// are reported through the layer's messages and skipped.
#include <memory>
#include <string>

#include "aspi/Layer.h"
#include "aspi/linux/LinuxSystem.h"
#include "aspi/virtual/VirtualAdapter.h"

namespace aspi {

// $XDG_CONFIG_HOME (or ~/.config) + "/BRELLWICK/virtual-drives.ini"
std::string VirtualDrivesIniPath();

// The adapter the file describes, or nullptr when it has no enabled drive.
// Relative image paths are taken from folder.
std::shared_ptr<CVirtualAdapter> VirtualAdapterFromIni(const std::string& text, const std::string& folder,
                                                       const std::string& fileName);
// Reads the file at path; a missing file gives the demo-disc drive.
std::shared_ptr<CVirtualAdapter> VirtualAdapterFromFile(const std::string& path);

// Real drives found through sys, then the virtual adapter of the file.
std::vector<AdapterPtr> BuildAdapters(std::shared_ptr<ILinuxSystem> sys, const std::string& iniPath);

} // namespace aspi
