#include "devices/DigitalPlayback.h"

#include "aspi/scsi_opcodes.h"
#include "scsi/AspiBinding.h"
#include "scsi/CdRomDevice.h"
#include "scsi/ReadModes.h"
#include "settings/SettingsTable.h"

namespace {

// The layer reads with READ CD, D8h or D4h; the modes that read with
// READ (10) after a block-length switch get READ CD.
uint8_t AudioReadOpcode(uint8_t cdrType)
{
    switch (ReadCommandFor(cdrType)) {
    case ReadCommand::ReadCDDA:
        return SCSIOP_READ_CDDA;
    case ReadCommand::ReadCDNEC:
        return SCSIOP_READ_CDDA_NEC;
    default:
        return SCSIOP_READ_CD;
    }
}

} // namespace

int ApplyDigitalPlayback(const CdRomDevice& device)
{
    if (!g_SetASPI32DigitalPlayback)
        return 0;
    const int on = settings::DriveDigitalPlayback.Read(device.m_Section) != 0;
    // an ATAPI drive's position is corrected by 150 blocks: the play reports it as such a drive does
    const uint32_t real = g_SetASPI32DigitalPlayback(device.m_HA, device.m_Target, device.m_LUN, uint8_t(on),
                                                     AudioReadOpcode(device.m_CDRType), uint8_t(device.m_IsATAPI != 0));
    return real && on ? 1 : 0;
}
