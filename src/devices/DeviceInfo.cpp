#include "devices/DeviceInfo.h"

void TrimInquiryText(char* field, int width)
{
    field[width] = 0;
    for (int i = width - 1; i >= 0 && (field[i] == 0 || field[i] == ' '); --i)
        field[i] = 0;
}

const char* DeviceTypeName(uint8_t type)
{
    static const char* const names[] = {
        "Disk Device", "Tape Device", "Printer Device", "Processor", "WORM Device", "CD-ROM Device",
        "Scanner Device", "Optical Memory Device", "Medium Changer Device", "Communication Device",
    };
    return type < sizeof(names) / sizeof(names[0]) ? names[type] : "Unknown Device";
}

const char* ScsiStandardText(uint8_t ansiVersion)
{
    static const char* const texts[] = {"MMC/ATAPI", "SCSI-1", "SCSI-2"};
    return ansiVersion < 3 ? texts[ansiVersion] : "SCSI-2 or higher";
}
