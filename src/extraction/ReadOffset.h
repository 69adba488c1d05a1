#pragma once
// The drive's read offset: how many samples late (positive) or early its
// audio comes, kept per drive in the profile (the drive's group, key
// "ReadOffset", in samples; 0 when not set).
#include "scsi/CdRomDevice.h"
#include "settings/SettingsTable.h"

namespace extraction {

constexpr int kMaxReadOffset = settings::kMaxDriveReadOffset;   // ten blocks either way

// The stored offset; a value outside +-kMaxReadOffset reads as 0 with *valid false.
int DriveReadOffset(const CdRomDevice& dev, bool* valid = nullptr);
// False (and nothing stored) for a value outside +-kMaxReadOffset.
bool SetDriveReadOffset(const CdRomDevice& dev, int samples);
bool ValidReadOffset(long samples);

} // namespace extraction
