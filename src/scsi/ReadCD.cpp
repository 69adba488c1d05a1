// The four audio read commands and the dispatch on the read mode.
#include <utility>

#include "scsi/AspiDevice.h"
#include "scsi/BigEndian.h"

namespace {

constexpr uint8_t kReadFlags = SRB_DIR_IN | SRB_EVENT_NOTIFY;

// A count below 1 moves nothing rather than wrapping to a huge length.
uint32_t BufferLength(int count) { return count > 0 ? uint32_t(count) * uint32_t(kBlockSize) : 0; }

// The 10-byte reads keep 24 bits of the address, bytes 3 to 5.
void PutLba24(uint8_t* cdb, uint32_t lba) { PutBe24(cdb + 3, lba); }
void PutLba32(uint8_t* cdb, uint32_t lba) { PutBe32(cdb + 2, lba); }

void SwapPairs(uint8_t* buffer, uint32_t length)
{
    for (uint32_t i = 0; i + 1 < length; i += 2)
        std::swap(buffer[i], buffer[i + 1]);
}

} // namespace

int AspiDevice::ReadCD10(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer)
{
    uint8_t cdb[10] = {SCSIOP_READ10};
    PutLba24(cdb, lba);
    cdb[8] = uint8_t(count);
    return Send(dev, cdb, kReadFlags, buffer, BufferLength(count));
}

int AspiDevice::ReadCDNEC(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer)
{
    uint8_t cdb[10] = {SCSIOP_READ_CDDA_NEC};
    PutLba24(cdb, lba);
    cdb[8] = uint8_t(count);
    return Send(dev, cdb, kReadFlags, buffer, BufferLength(count));
}

int AspiDevice::ReadCDDA(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer)
{
    uint8_t cdb[12] = {SCSIOP_READ_CDDA};
    PutLba32(cdb, lba);
    cdb[9] = uint8_t(count);
    return Send(dev, cdb, kReadFlags, buffer, BufferLength(count));
}

int AspiDevice::ReadCDMMC(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer)
{
    uint8_t cdb[12] = {SCSIOP_READ_CD};
    PutLba32(cdb, lba);
    cdb[8] = uint8_t(count);
    cdb[9] = 0x10;   // user data
    return Send(dev, cdb, kReadFlags, buffer, BufferLength(count));
}

int AspiDevice::ReadCDC2(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer)
{
    uint8_t cdb[12] = {SCSIOP_READ_CD};
    PutLba32(cdb, lba);
    cdb[8] = uint8_t(count);
    cdb[9] = 0x12;   // user data and the C2 error pointers
    const uint32_t length = count > 0 ? uint32_t(count) * uint32_t(kBlockSize + kC2PointerBytes) : 0;
    return Send(dev, cdb, kReadFlags, buffer, length);
}

int AspiDevice::ReadCD(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer)
{
    using Reader = int (AspiDevice::*)(CdRomDevice, uint32_t, int, uint8_t*);
    static constexpr Reader kReaders[] = {
        &AspiDevice::ReadCD10,   // ReadCommand::ReadCD10
        &AspiDevice::ReadCDNEC,  // ReadCommand::ReadCDNEC
        &AspiDevice::ReadCDDA,   // ReadCommand::ReadCDDA
        &AspiDevice::ReadCDMMC,  // ReadCommand::ReadCDMMC
    };
    const int status = (this->*kReaders[size_t(ReadCommandFor(dev.m_CDRType))])(dev, lba, count, buffer);
    if (SwapsBytes(dev.m_CDRType))
        SwapPairs(buffer, BufferLength(count));   // big-endian samples
    return status;
}
