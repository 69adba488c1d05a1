#include "devices/BusScan.h"

#include <string>

#include "devices/AspiDeviceInfo.h"
#include "devices/DigitalPlayback.h"
#include "devices/DriveLetter.h"
#include "devices/HostAdapterInquiry.h"
#include "devices/ReadModeDetection.h"
#include "platform/MessageBox.h"
#include "settings/SettingsTable.h"

namespace {

void ShowLimit(const char* format, int limit)
{
    platform::MessageBox(QString::asprintf(format, limit), "KALVO", platform::MB_OK);
}

// A device found at the address, without keeping it (the table is full).
bool DeviceAnswers(uint8_t ha, uint8_t target, uint8_t lun)
{
    DeviceInfo probe;
    probe.m_HA = ha;
    probe.m_Target = target;
    probe.m_LUN = lun;
    return GetDeviceType(probe) == SS_COMP;
}

void MakeCdRomRecord(CdRomDevice& rec, const DeviceInfo& dev)
{
    rec = CdRomDevice{};
    rec.m_HA = dev.m_HA;
    rec.m_Target = dev.m_Target;
    rec.m_LUN = dev.m_LUN;
    rec.m_VendorID = QString::fromLatin1(dev.m_Vendor);
    rec.m_ProductID = QString::fromLatin1(dev.m_Product);
    rec.m_ProductVer = QString::fromLatin1(dev.m_Revision);
    rec.m_AnsiVersion = dev.m_AnsiVersion;
    rec.m_Section = DriveSection(dev.m_HA, dev.m_Target, dev.m_LUN);
}

} // namespace

void ScanBus(CBusTables& t, IScanStatus* status)
{
    t.m_DeviceCount = 0;
    t.m_CdRomCount = 0;
    if (t.m_HostAdapterCount > kMaxHostAdapters) {
        platform::MessageBox(QString::asprintf("Found %i host adapters.\nCan only support %i host adapters.\n"
                                               "Please send the author an email.",
                                               t.m_HostAdapterCount, kMaxHostAdapters),
                             "KALVO detected an error", platform::MB_ICONERROR);
        t.m_HostAdapterCount = kMaxHostAdapters;
    }

    bool deviceLimit = false;
    bool cdromLimit = false;
    AspiDeviceInfo info;
    {
        for (uint8_t a = 0; a < t.m_HostAdapterCount; ++a) {
            HostAdapterInquiry(a, t.m_HostAdapters[a]);
            const uint8_t targets = t.m_HostAdapters[a].m_MaxTargets;
            for (uint8_t target = 0; target < targets; ++target) {
                for (uint8_t lun = 0; lun < kLunsPerTarget; ++lun) {
                    // A full table says so only when there really is one more device.
                    if (t.m_DeviceCount >= kMaxDevices) {
                        if (deviceLimit || DeviceAnswers(a, target, lun)) {
                            deviceLimit = true;
                            break;
                        }
                        continue;
                    }
                    if (status)
                        status->SetScanStatus(QString::asprintf("(HAN %i, SCSI-ID %i, LUN %i)", a, target, lun));

                    DeviceInfo& dev = t.m_Devices[t.m_DeviceCount];
                    dev = DeviceInfo{};
                    dev.m_HA = a;
                    dev.m_Target = target;
                    dev.m_LUN = lun;
                    if (info.GetDeviceType(dev) != SS_COMP)
                        continue;
                    if (info.Inquiry(dev) != SS_COMP)
                        continue;

                    if (dev.m_DeviceType == DTYPE_CDROM) {
                        if (t.m_CdRomCount >= kMaxCdRoms) {
                            cdromLimit = true;
                            break;
                        }
                        CdRomDevice& rec = t.m_CdRoms[t.m_CdRomCount];
                        MakeCdRomRecord(rec, dev);
                        std::string taken;
                        for (uint8_t c = 0; c < t.m_CdRomCount; ++c)
                            if (t.m_CdRoms[c].m_DriveLetter != '?')
                                taken += t.m_CdRoms[c].m_DriveLetter;
                        FindDriveLetter(rec, t.m_CdRomCount, taken);
                        dev.m_DriveLetter = rec.m_DriveLetter;
                        LoadDeviceSettings(rec);
                        if (rec.m_CDRTypeAutoDetect)
                            DetectReadMode(rec);
                        for (int attempt = 0; attempt <= kUnitAttentionRetries; ++attempt)
                            if (info.ReadOrgDensity(rec) == 1 || !UnitAttention(info))
                                break;
                        ApplyDigitalPlayback(rec);
                        ++t.m_CdRomCount;
                    }
                    dev.m_SCSIStandard = ScsiStandardText(dev.m_AnsiVersion);
                    ++t.m_DeviceCount;
                }
            }
        }
    }

    if (deviceLimit)
        ShowLimit("This verson of KALVO do only support up to %i devices to detect.\nBut i found more.\n"
                  "Please send me an email if you need more.",
                  kMaxDevices);
    if (cdromLimit)
        ShowLimit("This verson of KALVO do only support up to %i CD-ROM devices to detect.\nBut i found more.\n"
                  "Please send me an email if you need more.",
                  kMaxCdRoms);
}
