#include "scsi/ReadModes.h"

const std::array<ReadModeInfo, 8> kReadModes = {{
    {kReadModeNEC, "ReadMode NEC", 0, 0, ReadCommand::ReadCDNEC, false},
    {kReadModeSONY, "ReadMode SONY", 0, 0, ReadCommand::ReadCDDA, false},
    {kReadModeTOSHIBA, "ReadMode TOSHIBA", 0, 1, ReadCommand::ReadCD10, false},
    {kReadModePHILIPS, "ReadMode PHILIPS", 0, 1, ReadCommand::ReadCD10, true},
    {kReadModePHILIPS2, "ReadMode PHILIPS2", 1, 1, ReadCommand::ReadCDDA, false},
    {kReadModeYAMAHA, "ReadMode YAMAHA", 0, 1, ReadCommand::ReadCDDA, false},
    {kReadModeATAPI, "ReadMode ATAPI", 1, 0, ReadCommand::ReadCDMMC, false},
    {kReadModeMMC, "ReadMode MMC", 1, 0, ReadCommand::ReadCDMMC, false},
}};

const ReadModeInfo* FindReadMode(uint8_t code)
{
    for (const ReadModeInfo& mode : kReadModes)
        if (mode.Code == code)
            return &mode;
    return nullptr;
}

ReadCommand ReadCommandFor(uint8_t code)
{
    if (const ReadModeInfo* mode = FindReadMode(code))
        return mode->Command;
    return code >= 16 && code <= 18 ? ReadCommand::ReadCDMMC : ReadCommand::ReadCDDA;
}

bool SwapsBytes(uint8_t code)
{
    const ReadModeInfo* mode = FindReadMode(code);
    return mode && mode->SwapBytes;
}
