#pragma once
// Real drives for the program's scan: the layer's SG_IO backend over a fake
// system, with one scripted drive (CFakeSgDrive), reached by the program's
// requests through g_SendASPI32Command. The test installs clock, profile
// and boxes.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "aspi/aspi.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/FakeSgSystem.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "devices/BusScan.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "platform/Registry.h"
#include "scsi/AspiBinding.h"
#include "scsi/ReadModes.h"
#include "settings/SettingsTable.h"

// Standard INQUIRY data: 28 characters of vendor, product and revision.
inline Bytes SgInquiry(const std::string& vendorProductRevision, uint8_t version)
{
    Bytes d(36, ' ');
    d[0] = 0x05;
    d[1] = 0x80;
    d[2] = version;
    d[3] = 0x32;
    d[4] = 31;
    d[5] = d[6] = d[7] = 0;
    for (size_t i = 0; i < 28 && i < vendorProductRevision.size(); ++i)
        d[8 + i] = uint8_t(vendorProductRevision[i]);
    return d;
}

// Page 2Ah, 20 bytes: CD-R read (byte 2 bit 0), CD-DA commands (byte 5 bit 0).
inline Bytes SgPage2A(bool cdda)
{
    Bytes p(20, 0);
    p[0] = 0x2A;
    p[1] = 18;
    p[2] = 0x01;
    p[5] = cdda ? 0x01 : 0x00;
    return p;
}

struct CSgBus {
    static inline const std::string kAhciPath = "../../devices/pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0";
    static inline const std::string kUsbPath =
        "../../devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host1/target1:0:0/1:0:0:0";
    static inline const std::string kVirtioPath =
        "../../devices/pci0000:00/0000:00:04.0/virtio1/host1/target1:0:0/1:0:0:0";

    ~CSgBus()
    {
        g_SendASPI32Command = nullptr;
        g_SetASPI32DigitalPlayback = nullptr;
        platform::GetDriveMap().Clear();
        platform::SetRegistry(nullptr);
    }
    // One drive at 1:0:0:0 (host adapter 0) whose device path tells its transport.
    void AddDrive(const std::string& path, const std::string& hostDriver)
    {
        m_Sys->AddDevice("sg0", "1:0:0:0", 5, "sr0");
        m_Sys->SetDevicePath("sg0", path);
        m_Sys->SetHostName(1, hostDriver);
        m_Sys->m_answer = [this](sg_io_hdr_t* h) { return m_Drive.Answer(h); };
    }
    void Install()
    {
        m_Host.AddLinuxAdapters(m_Sys);
        m_Config = std::make_unique<aspi::CScopedConfiguration>(m_Host);
        g_SendASPI32Command = aspi::SendCommand;
        g_SetASPI32DigitalPlayback = aspi::SetDigitalPlayback;
    }
    const CdRomDevice& Scan()
    {
        Install();
        m_Tables.m_HostAdapterCount = uint8_t(aspi::GetSupportInfo() & 0xFF);
        ScanBus(m_Tables, nullptr);
        EXPECT_GE(m_Tables.m_CdRomCount, 1);
        return m_Tables.m_CdRoms[0];
    }

    std::shared_ptr<CFakeSystem> m_Sys = std::make_shared<CFakeSystem>();
    CFakeSgDrive m_Drive;
    aspi::CVirtualHost m_Host;
    std::unique_ptr<aspi::CScopedConfiguration> m_Config;
    CBusTables m_Tables;
};
