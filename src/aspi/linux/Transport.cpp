#include "aspi/linux/Transport.h"

#include <cstring>
#include <sstream>

namespace aspi {

namespace {

// A path component of a prefix and a number only: "ata3", "usb1".
bool NumberedComponent(const std::string& path, const char* prefix)
{
    std::istringstream parts(path);
    std::string part;
    const size_t n = std::strlen(prefix);
    while (std::getline(parts, part, '/')) {
        if (part.size() <= n || part.compare(0, n, prefix) != 0)
            continue;
        if (part.find_first_not_of("0123456789", n) == std::string::npos)
            return true;
    }
    return false;
}

struct HostDriver {
    const char* m_Prefix;
    Transport m_Transport;
};

// Drivers of ATA and USB hosts, for a device whose path says nothing.
constexpr HostDriver kHostDrivers[] = {
    {"ahci", Transport::Ata},        {"ata_", Transport::Ata},  {"pata_", Transport::Ata},
    {"sata_", Transport::Ata},       {"libata", Transport::Ata}, {"usb-storage", Transport::Usb},
    {"uas", Transport::Usb},
};

} // namespace

Transport TransportOf(const std::string& devicePath, const std::string& procName)
{
    if (NumberedComponent(devicePath, "ata"))
        return Transport::Ata;
    if (NumberedComponent(devicePath, "usb"))
        return Transport::Usb;
    for (const HostDriver& d : kHostDrivers)
        if (procName.compare(0, std::strlen(d.m_Prefix), d.m_Prefix) == 0)
            return d.m_Transport;
    return Transport::Scsi;
}

} // namespace aspi
