#pragma once
// The disc image of a virtual drive, as the layer tells it, and how the
// drive lists show it.
#include <QString>
#include <cstdint>

#include "aspi/aspi.h"

// Optional entry points of the layer (aspi.h): the image a virtual drive
// holds, and an image put into one.
constexpr const char* kDeviceImageEntryPoint = "GetASPI32DeviceImage";
constexpr const char* kLoadDiscImageEntryPoint = "LoadASPI32DiscImage";

// The image of the drive at the address: a .cue path, "built-in demo disc"
// or "no disc"; empty for a real drive or without the entry point.
QString DriveImage(PFN_GetASPI32DeviceImage query, uint8_t ha, uint8_t target, uint8_t lun);

// For a list line: a .cue path by its file name, any other text as it is.
QString ImageLabel(const QString& image);
