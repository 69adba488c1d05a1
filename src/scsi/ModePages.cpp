// MODE SENSE / MODE SELECT and what is built on them: the density and block
// length found at scan time, the capabilities page and the switch to audio
// blocks.
#include <algorithm>
#include <cstring>
#include <vector>

#include "scsi/AspiDevice.h"
#include "scsi/BigEndian.h"

namespace {

constexpr uint8_t kCurrentValues = 0x3F;
constexpr int kPageDensity = 0x01;
constexpr int kPageCapabilities = 0x2A;
constexpr int kDensityLength = 20;
constexpr int kCapabilitiesLength = 34;
constexpr int kCapabilitiesPageBytes = 16;   // bytes of page 2Ah read below

struct ModeList {
    int length;        // parameter list length
    int descLenAt;     // block descriptor length byte
    int densityAt;
    int blockLenAt;    // big-endian, 2 bytes
};

const ModeList kModeList6 = {12, 3, 4, 10};
const ModeList kModeList10 = {16, 7, 8, 14};

constexpr uint8_t kDensityToshibaAudio = 0x82;
constexpr uint8_t kDensityToshibaData = 0x83;

} // namespace

int AspiDevice::ModeSense(CdRomDevice dev, uint8_t page, uint8_t* buffer, int length)
{
    const uint8_t flags = SRB_DIR_IN | SRB_EVENT_NOTIFY;
    if (dev.m_ModeType != 1) {
        const uint8_t cdb[6] = {SCSIOP_MODE_SENSE6, 0, uint8_t(page & kCurrentValues), 0, uint8_t(length), 0};
        return Send(dev, cdb, flags, buffer, uint32_t(length));
    }
    // The 10-byte answer has an 8-byte header; hand it on in the 6-byte layout.
    const int tmpLength = length + 4;
    std::vector<uint8_t> tmp(tmpLength, 0);
    const uint8_t cdb[10] = {SCSIOP_MODE_SENSE10, 0, uint8_t(page & kCurrentValues), 0, 0, 0, 0, 0, uint8_t(tmpLength & 0xFF), 0};
    const int status = Send(dev, cdb, flags, tmp.data(), uint32_t(tmpLength));
    // The 6-byte length counts 4 bytes less; a drive that reports fewer
    // than that (or more than one byte holds) gets the nearest that fits.
    const int length10 = Be16(tmp.data());
    const uint8_t header[4] = {uint8_t(std::clamp(length10 - 4, 0, 255)), tmp[2], tmp[3], tmp[7]};
    for (int i = 0; i < length; ++i)
        buffer[i] = i < 4 ? header[i] : tmp[i + 4];
    return status;
}

int AspiDevice::ModeSelect(CdRomDevice dev, int pf, uint8_t* buffer, int length)
{
    const uint8_t flags = SRB_DIR_OUT | SRB_EVENT_NOTIFY;
    const uint8_t pfBit = uint8_t(pf * 16);
    if (dev.m_ModeType != 1) {
        const uint8_t cdb[6] = {SCSIOP_MODE_SELECT6, pfBit, 0, 0, uint8_t(length), 0};
        return Send(dev, cdb, flags, buffer, uint32_t(length));
    }
    const uint8_t cdb[10] = {SCSIOP_MODE_SELECT10, pfBit, 0, 0, 0, 0, 0, 0, uint8_t(length), 0};
    return Send(dev, cdb, flags, buffer, uint32_t(length));
}

int AspiDevice::ReadOrgDensity(CdRomDevice& dev)
{
    uint8_t out[kDensityLength] = {};
    const int status = ModeSense(dev, kPageDensity, out, kDensityLength);
    if (status == 1 && out[3] > 0) {
        dev.m_OrgDensity = out[4];
        dev.m_OrgSectorSize = Be16(out + 10);
    } else {
        dev.m_OrgDensity = dev.m_CDRType == kReadModeTOSHIBA ? kDensityToshibaData : 0;
        dev.m_OrgSectorSize = 2048;
    }
    return status;
}

int AspiDevice::ReadCapabilities(CdRomDevice dev, CapabilitiesInfo& info)
{
    uint8_t out[kCapabilitiesLength] = {};
    const int status = ModeSense(dev, kPageCapabilities, out, kCapabilitiesLength);
    info = CapabilitiesInfo();
    // The page follows the block descriptors; a descriptor length that puts
    // it outside what was read leaves the capabilities unknown.
    const int pageAt = 4 + out[3];
    if (status != 1 || pageAt + kCapabilitiesPageBytes > kCapabilitiesLength)
        return status;
    const uint8_t* p = out + pageAt;
    info.Valid = 1;
    info.CDRRead = p[2] & 1;
    info.CDDASupported = p[5] & 1;
    info.CDDAAccurate = (p[5] >> 1) & 1;
    info.MaxSpeed = Be16(p + 8);
    info.CurrentSpeed = Be16(p + 14);
    info.C2Pointers = (p[5] >> 4) & 1;
    info.BufferKB = Be16(p + 12);
    return status;
}

int AspiDevice::SetAudioReadMode(CdRomDevice dev, bool audio)
{
    if (dev.m_ChangeSS == 0)
        return 1;
    const ModeList& form = dev.m_ModeType == 1 ? kModeList10 : kModeList6;
    uint8_t list[16] = {};
    uint8_t density;
    uint16_t blockLength;
    if (audio) {
        density = dev.m_CDRType == kReadModeTOSHIBA ? kDensityToshibaAudio : 0x00;
        blockLength = kBlockSize;
    } else {
        density = dev.m_OrgDensity;
        blockLength = dev.m_OrgSectorSize;
    }
    list[form.descLenAt] = 8;
    list[form.densityAt] = density;
    PutBe16(list + form.blockLenAt, blockLength);
    return ModeSelect(dev, 0, list, form.length);
}
