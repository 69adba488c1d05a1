#include "devices/ReadModeDetection.h"

#include "scsi/AspiDevice.h"
#include "scsi/CdRomDevice.h"
#include "settings/SettingsTable.h"

namespace {

constexpr DetectionRule kRules[] = {
    {"HP", "", kReadModePHILIPS, 0, 1},
    {"IMS", "", kReadModePHILIPS, 0, 1},
    {"KODAK", "", kReadModePHILIPS, 0, 1},
    {"RICOH", "", kReadModePHILIPS, 0, 1},
    {"MATSHITA", "", kReadModePHILIPS, 0, 1},
    {"MITSUMI", "", kReadModePHILIPS, 0, 1},
    {"PHILIPS", "CDD36", kReadModePHILIPS2, 1, 1},
    {"PHILIPS", "", kReadModePHILIPS, 0, 1},
    {"PLASMON", "", kReadModePHILIPS, 0, 1},
    {"TOSHIBA", "", kReadModeTOSHIBA, 0, 1},
    {"IBM", "", kReadModeTOSHIBA, 0, 1},
    {"DEC", "", kReadModeTOSHIBA, 0, 1},
    {"SCSI-CD", "REWRITABLE-2X2X6", kReadModePHILIPS2, 1, 1},
    {"YAMAHA", "", kReadModeYAMAHA, 0, 1},
    {"NEC", "", kReadModeNEC, 0, 0},
};

bool StartsWith(const QString& text, const QString& pattern)
{
    return text.left(pattern.size()).compare(pattern, Qt::CaseInsensitive) == 0;
}

} // namespace

bool UnitAttention(const AspiDevice& aspi)
{
    return aspi.m_SRB.SRB_TargStat == STATUS_CHKCOND && aspi.DecodeSense().SenseKey == 0x06;
}

const DetectionRule* DetectionRules(int* count)
{
    *count = int(sizeof(kRules) / sizeof(kRules[0]));
    return kRules;
}

int MatchDevice(const CdRomDevice& device, const QString& vendor, const QString& product, const QString& revision)
{
    if (!StartsWith(device.m_VendorID, vendor))
        return 0;
    if (!product.isEmpty() && !StartsWith(device.m_ProductID, product))
        return 0;
    if (!revision.isEmpty() && !StartsWith(device.m_ProductVer, revision))
        return 0;
    return 1;
}

void ApplyDetectionRules(CdRomDevice& device)
{
    device.m_ModeType = 1;
    device.m_CDRType = kReadModeSONY;
    device.m_ChangeSS = 0;
    device.m_IsATAPI = 0;
    for (const DetectionRule& rule : kRules) {
        if (MatchDevice(device, rule.vendor, rule.product, QString())) {
            device.m_CDRType = rule.cdrType;
            device.m_ModeType = rule.modeType;
            device.m_ChangeSS = rule.changeSS;
            return;
        }
    }
}

void DetectReadMode(CdRomDevice& device)
{
    ApplyDetectionRules(device);
    if (device.m_AnsiVersion == 0) {
        device.m_CDRType = kReadModeATAPI;
        device.m_ModeType = 1;
        device.m_ChangeSS = 0;
        device.m_IsATAPI = 1;
    }
    AspiDevice aspi;
    CapabilitiesInfo caps;
    for (int attempt = 0; attempt <= kUnitAttentionRetries; ++attempt)
        if (aspi.ReadCapabilities(device, caps) == 1 || !UnitAttention(aspi))
            break;
    if (caps.Valid && caps.CDRRead && caps.CDDASupported) {
        device.m_CDRType = kReadModeMMC;
        device.m_ModeType = 1;
        device.m_ChangeSS = 0;
        device.m_IsATAPI = 0;
    }
}

int LoadDeviceSettings(CdRomDevice& device)
{
    device.m_CDRTypeAutoDetect = 1;
    const QString& section = device.m_Section;
    const QString vendor = settings::DriveVendorID.ReadText(section);
    const QString product = settings::DriveProductID.ReadText(section);
    const QString revision = settings::DriveProductVer.ReadText(section);
    const int autoDetect = settings::DriveCDRTypeAutoDetect.Read(section);
    const int cdrType = settings::DriveCDRType.Read(section);
    const int modeType = settings::DriveModeType.Read(section);
    const int changeSS = settings::DriveChangeSS.Read(section);
    if (vendor != device.m_VendorID || product != device.m_ProductID || revision != device.m_ProductVer)
        return 0;
    device.m_CDRTypeAutoDetect = autoDetect;
    device.m_CDRType = static_cast<uint8_t>(cdrType);
    device.m_ModeType = static_cast<uint8_t>(modeType);
    device.m_ChangeSS = changeSS;
    return 1;
}
