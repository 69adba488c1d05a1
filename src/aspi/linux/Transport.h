#pragma once
// How a drive is attached, from sysfs: the path of its device and the name
// of its host's driver. ATA (SATA, IDE) and USB drives speak ATAPI, whatever
// version the kernel puts into their INQUIRY answer.
#include <string>

namespace aspi {

enum class Transport { Scsi, Ata, Usb };

// devicePath: where /sys/class/scsi_generic/sgN points
// ("../../devices/pci0000:00/0000:00:1f.2/ata3/host2/..."); procName: the
// host's /sys/class/scsi_host/hostN/proc_name ("ahci", "usb-storage").
Transport TransportOf(const std::string& devicePath, const std::string& procName);
inline bool SpeaksAtapi(Transport transport) { return transport != Transport::Scsi; }

} // namespace aspi
