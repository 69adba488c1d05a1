// Answers of real drives, taken from public captures, replayed through the
// SG_IO backend's fake system: the drive table and the read mode the scan
// picks for each.
//
// What the stored public material held: drive logs of disc-dumping tools
// posted in issue threads, which decode INQUIRY (identity, "Versions") and
// mode page 2Ah (CD-R read, CD-DA commands) field by field, and name the bus.
// The bytes below are rebuilt from those fields; only the bits the scan reads
// are set. Where a thread showed INQUIRY only, page 2Ah is replayed as refused
// (05/24/00), as a drive without the page answers. No capture of a READ TOC
// answer or of failure sense tied to one of these drives was found: a disc of
// one data track stands in, so the scan sees a medium.
// The drives were captured on Windows, which passes INQUIRY as the drive
// sent it; under Linux the ATA layer turns version 0 into 5, so ATA drives
// are replayed with 5, as the kernel test saw QEMU's ATAPI drives answer.
#include <gtest/gtest.h>

#include "SgBus.h"

namespace {

struct Capture {
    const char* m_Source;
    const char* m_Identity;     // vendor (8), product (16), revision (4)
    const char* m_Bus;          // as the capture names it
    std::string m_Path;         // the sysfs place such a drive has
    std::string m_HostDriver;
    uint8_t m_Version;          // as Linux passes it on
    int m_Page2A;               // -1 not in the capture, else 1 when CD-R read and CD-DA are set
    // what KALVO must show
    uint8_t m_Mode;
    int m_IsAtapi;
};

const std::string kSata = "../../devices/pci0000:00/0000:00:17.0/ata3/host2/target2:0:0/2:0:0:0";
const std::string kUsb = "../../devices/pci0000:00/0000:00:14.0/usb2/2-3/2-3:1.0/host6/target6:0:0/6:0:0:0";

const Capture kCaptures[] = {
    {"github.com/saramibreak/DiscImageCreator/issues/47 (drive log: InquiryData Versions 0, page 2Ah CDRRead Yes, "
     "CDDA Yes)",
     "HL-DT-STBD-RE BU40N     1.03", "USB", kUsb, "usb-storage", 0x00, 1, kReadModeMMC, 0},
    {"github.com/saramibreak/DiscImageCreator/issues/128 (drive behind an ASMedia USB-SATA bridge: Versions 0, "
     "page 2Ah CDRRead Yes, CDDA Yes)",
     "ASMedia ASM105x         1.04", "USB", kUsb, "uas", 0x00, 1, kReadModeMMC, 0},
    {"github.com/SabreTools/MPF/issues/312 (drive log: BusTypeAta, Versions 0; page 2Ah not shown)",
     "PIONEER DVD-RW  DVR-115 1.22", "ATA", kSata, "ata_piix", 0x05, -1, kReadModeATAPI, 1},
    {"github.com/SabreTools/MPF/issues/426 (drive log: BusTypeSata, Versions 0; page 2Ah not shown)",
     "HL-DT-STDVDRAM GUE0N    T.02", "SATA", kSata, "ahci", 0x05, -1, kReadModeATAPI, 1},
    {"github.com/aaru-dps/Aaru/issues/540 (device info over an ASMT1153e USB bridge: vendor \"hp\", claims no "
     "SCSI ANSI standard; page 2Ah not shown)",
     "hp      DVD-RAM GH40L   RB12", "USB", kUsb, "usb-storage", 0x00, -1, kReadModeATAPI, 1},
};

class ReplayedDrives : public ::testing::Test {
protected:
    TempProfile m_Profile;
    platform::ManualClock m_Clock;
    platform::ScopedClock m_ScopedClock{m_Clock};
    RecordedBoxes m_Boxes;
};

TEST_F(ReplayedDrives, DriveTableAndReadModeOfEachCapturedDrive)
{
    for (const Capture& c : kCaptures) {
        SCOPED_TRACE(c.m_Source);
        CSgBus bus;
        bus.m_Drive.m_Inquiry = SgInquiry(c.m_Identity, c.m_Version);
        if (c.m_Page2A >= 0)
            bus.m_Drive.m_Page2A = SgPage2A(c.m_Page2A == 1);
        bus.m_Drive.m_Toc = {0x00, 0x12, 0x01, 0x01, 0x00, 0x14, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                             0x00, 0x14, 0xAA, 0x00, 0x00, 0x00, 0x02, 0x58};
        bus.AddDrive(c.m_Path, c.m_HostDriver);
        const CdRomDevice& d = bus.Scan();
        const std::string identity(c.m_Identity);
        EXPECT_EQ(d.m_VendorID.toStdString(), identity.substr(0, 8));
        EXPECT_EQ(d.m_ProductID.toStdString(), identity.substr(8, 16));
        EXPECT_EQ(d.m_ProductVer.toStdString(), identity.substr(24, 4));
        EXPECT_EQ(d.m_AnsiVersion, 0) << c.m_Bus << " drives speak ATAPI";
        EXPECT_EQ(bus.m_Tables.m_Devices[0].m_SCSIStandard, "MMC/ATAPI");
        EXPECT_EQ(d.m_CDRType, c.m_Mode);
        EXPECT_EQ(d.m_IsATAPI, c.m_IsAtapi);
    }
}

} // namespace
