// The bus scan and read-mode detection of real drives, through the SG_IO
// backend over a fake system: how a drive is attached, and a unit attention
// in the middle of the detection.
#include <gtest/gtest.h>

#include "SgBus.h"
#include "aspi/linux/SgAdapter.h"
#include "aspi/virtual/AudioSink.h"
#include "scsi/AspiDevice.h"

namespace {

class SgDriveScan : public ::testing::Test {
protected:
    TempProfile m_Profile;
    platform::ManualClock m_Clock;
    platform::ScopedClock m_ScopedClock{m_Clock};
    RecordedBoxes m_Boxes;
};

TEST_F(SgDriveScan, AtapiDrivesAreKnownByTheirTransportThoughTheKernelSaysVersion5)
{
    const struct {
        const char* m_Name;
        std::string m_Path, m_HostDriver;
        bool m_Cdda;
        uint8_t m_Version, m_Mode;
        int m_IsAtapi;
    } cases[] = {
        {"SATA", CSgBus::kAhciPath, "ahci", false, 0, kReadModeATAPI, 1},
        {"USB", CSgBus::kUsbPath, "usb-storage", false, 0, kReadModeATAPI, 1},
        {"SCSI", CSgBus::kVirtioPath, "virtio_scsi", false, 5, kReadModeSONY, 0},
        {"SATA with CD-DA in page 2Ah", CSgBus::kAhciPath, "ahci", true, 0, kReadModeMMC, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CSgBus bus;
        bus.m_Drive.m_Inquiry = SgInquiry("QEMU    QEMU DVD-ROM    2.5+", 0x05);   // as the ATA layer passes it on
        bus.m_Drive.m_Page2A = SgPage2A(c.m_Cdda);
        bus.AddDrive(c.m_Path, c.m_HostDriver);
        const CdRomDevice& d = bus.Scan();
        EXPECT_EQ(d.m_AnsiVersion, c.m_Version);
        EXPECT_EQ(d.m_CDRType, c.m_Mode);
        EXPECT_EQ(d.m_IsATAPI, c.m_IsAtapi);
    }
}

TEST_F(SgDriveScan, UnitAttentionsDuringDetectionAreAskedAgain)
{
    const Bytes mediumChanged = {0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x28, 0x00, 0, 0, 0, 0};
    const Bytes reset = {0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x29, 0x00, 0, 0, 0, 0};
    const Bytes trayCycled = {0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x00, 0, 0, 0, 0};
    const Bytes notReady = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x04, 0x01, 0, 0, 0, 0};
    const struct {
        const char* m_Name;
        std::vector<Bytes> m_Attention;
        uint8_t m_Mode;
    } cases[] = {
        {"medium may have changed", {mediumChanged}, kReadModeMMC},
        {"reset", {reset}, kReadModeMMC},
        {"a disc change as QEMU's drives report it: no medium, then changed", {trayCycled, mediumChanged},
         kReadModeMMC},
        {"not a unit attention: not asked again", {notReady}, kReadModeSONY},
        {"unit attentions without end: asked three times more", {reset, reset, reset, reset}, kReadModeSONY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CSgBus bus;
        bus.m_Drive.m_Inquiry = SgInquiry("PLEXTOR DVDR   PX-716A 1.11", 0x02);
        bus.m_Drive.m_Page2A = SgPage2A(true);
        bus.m_Drive.m_Attention = c.m_Attention;
        bus.AddDrive(CSgBus::kVirtioPath, "virtio_scsi");
        EXPECT_EQ(bus.Scan().m_CDRType, c.m_Mode);
    }
}

TEST_F(SgDriveScan, AUnitAttentionBeforeTheDensityOfAStoredDriveIsAskedAgain)
{
    // Stored settings: no detection, so the density query meets the attention.
    CSgBus bus;
    bus.m_Drive.m_Inquiry = SgInquiry("TOSHIBA CD-ROM XM-6201TA1037", 0x02);
    bus.m_Drive.m_Density = {0x00, 0x00, 0x00, 0x08, 0x83, 0, 0, 0, 0, 0, 0x09, 0x30};   // 83h, 2352 bytes
    bus.m_Drive.m_Attention = {{0x70, 0, 0x06, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x28, 0x00, 0, 0, 0, 0}};
    const QString section = DriveSection(0, 0, 0);
    settings::DriveVendorID.Write(section, "TOSHIBA ");
    settings::DriveProductID.Write(section, "CD-ROM XM-6201TA");
    settings::DriveProductVer.Write(section, "1037");
    settings::DriveCDRTypeAutoDetect.Write(section, 0);
    settings::DriveCDRType.Write(section, 3);
    settings::DriveModeType.Write(section, 0);
    settings::DriveChangeSS.Write(section, 1);
    bus.AddDrive(CSgBus::kVirtioPath, "virtio_scsi");
    const CdRomDevice& d = bus.Scan();
    EXPECT_EQ(d.m_CDRType, kReadModeTOSHIBA);
    EXPECT_EQ(d.m_OrgDensity, 0x83);
    EXPECT_EQ(d.m_OrgSectorSize, 2352);
}

TEST_F(SgDriveScan, DigitalPlaybackFollowsTheDriveSettingAndReadsWithTheReadModesCommand)
{
    const struct {
        const char* m_Name;
        const char* m_Identity;
        int m_Setting;   // -1: none stored
        bool m_DriveGetsPlay;
        uint8_t m_ReadOpcode;
    } cases[] = {
        {"default: on, READ CD", "PLEXTOR DVDR   PX-716A 1.11", -1, false, 0xBE},
        {"NEC read mode: D4h", "NEC     CD-ROM DRIVE:222 3.1", -1, false, 0xD4},
        {"DigitalPlayback=0: the drive plays", "PLEXTOR DVDR   PX-716A 1.11", 0, true, 0},
    };
    // a sink that takes the sound and forgets it
    struct CNoSink : aspi::IAudioSink {
        int Write(const uint8_t*, size_t) override { return 0; }
        void Drain() override {}
        void Discard() override {}
    };
    aspi::ScopedAudioSinkFactory sinks([](std::string*) { return std::make_unique<CNoSink>(); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        CSgBus bus;
        bus.m_Drive.m_Inquiry = SgInquiry(c.m_Identity, 0x02);
        bus.m_Drive.m_Page2A = SgPage2A(std::string(c.m_Identity).rfind("PLEXTOR", 0) == 0);
        bus.m_Drive.m_Toc = {0x00, 0x12, 0x01, 0x01, 0x00, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x10, 0xAA, 0x00, 0x00, 0x00, 0x0B, 0xB8};   // one audio track of 3000 blocks
        if (c.m_Setting >= 0)
            settings::DriveDigitalPlayback.Write(DriveSection(0, 0, 0), c.m_Setting);
        bus.AddDrive(CSgBus::kVirtioPath, "virtio_scsi");
        const CdRomDevice d = bus.Scan();
        AspiDevice aspi;
        {
            std::lock_guard<std::mutex> lock(bus.m_Drive.m_Mutex);
            bus.m_Drive.m_Cdbs.clear();
        }
        ASSERT_EQ(aspi.PlayMSF(d, 150, 750), c.m_DriveGetsPlay ? SS_ERR : 1) << "the fake drive refuses PLAY";
        m_Clock.Advance(1000);
        for (const auto& a : bus.m_Host.Adapters())
            if (auto* sg = dynamic_cast<aspi::CSgAdapter*>(a.get()))
                sg->SettleSound();
        bool play = false, read = false;
        std::lock_guard<std::mutex> lock(bus.m_Drive.m_Mutex);   // the sound thread may still read
        for (const Bytes& cdb : bus.m_Drive.m_Cdbs) {
            play = play || cdb[0] == 0x47;
            read = read || cdb[0] == c.m_ReadOpcode;
        }
        EXPECT_EQ(play, c.m_DriveGetsPlay);
        if (c.m_ReadOpcode) {
            EXPECT_TRUE(read) << "the play is read with the mode's command";
        }
    }
}

} // namespace
