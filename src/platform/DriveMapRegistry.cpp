#include "platform/DriveMapRegistry.h"

#include <cstdio>

namespace platform {

namespace {

std::string Field(std::string text)
{
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    for (char& c : text)
        if (c == ' ')
            c = '_';
    return text;
}

std::vector<uint8_t> Utf16Le(const std::string& text)
{
    std::vector<uint8_t> data;
    for (unsigned char c : text) {
        data.push_back(c);
        data.push_back(0);
    }
    return data;
}

// The interface class of CD-ROM devices, as the system appends it.
constexpr const char* kCdRomClass = "{53f5630d-b6bf-11d0-94f2-00a0c91efb8b}";

} // namespace

std::string MountedDeviceText(const MappedDrive& drive)
{
    char instance[64];
    std::snprintf(instance, sizeof(instance), "#5&%x&0&%02u%02u%02u#", 0x4b41u + drive.ha, drive.ha, drive.target,
                  drive.lun);
    return "\\??\\SCSI#CdRom&Ven_" + Field(drive.vendor) + "&Prod_" + Field(drive.product) + "&Rev_" +
           Field(drive.revision) + instance + kCdRomClass;
}

std::unique_ptr<MemoryRegistry> BuildDriveMapRegistry(const DriveMap& map)
{
    auto registry = std::make_unique<MemoryRegistry>();
    RegKey& mounted = registry->Key("SYSTEM\\MountedDevices");
    for (const MappedDrive& drive : map.Drives())
        mounted.SetBinary(std::string("\\DosDevices\\") + drive.letter + ":", Utf16Le(MountedDeviceText(drive)));
    return registry;
}

void InstallDriveMapRegistry()
{
    static std::unique_ptr<MemoryRegistry> view;
    auto next = BuildDriveMapRegistry(GetDriveMap());
    SetRegistry(next.get());
    view = std::move(next);
}

} // namespace platform
