#pragma once
// Drive letter of a CD-ROM from the registry, one method per system family.
#include <cstdint>
#include <string>

struct CdRomDevice;

// Sets m_DriveLetter ('?' first). 1 found (always 1 on the Windows 95/98
// path once its root key opened), -1 root key not opened, -2 not found.
// cdromIndex: this drive's position among the CD-ROMs found so far.
int FindDriveLetter(CdRomDevice& device, uint8_t cdromIndex);
// The same, for a scan that has already given the letters in taken to the
// CD-ROMs before this one: the mounted-devices lookup passes over values
// whose letter is taken, so identical drives (same vendor, product and
// revision) do not all get the first one's letter.
int FindDriveLetter(CdRomDevice& device, uint8_t cdromIndex, const std::string& taken);
