// Scans, detection, drive letters and Test Record against virtual drives.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>

#include "VirtualBusFixture.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/TempProfile.h"
#include "devices/BusScan.h"
#include "devices/DriveMapProbe.h"
#include "devices/TestRecord.h"
#include "platform/Clock.h"
#include "platform/DriveMap.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "scsi/AspiBinding.h"
#include "scsi/ReadModes.h"

using platform::RecordingMessageBox;

namespace {

class VirtualDriveTest : public CVirtualBusFixture {
protected:
    void Install()
    {
        InstallHost();
        t.m_HostAdapterCount = uint8_t(aspi::GetSupportInfo() & 0xFF);
    }
    static aspi::CPersonality Preset(const char* name) { return aspi::PersonalityPreset(name); }

    CBusTables t;
};

QStringList Captions(const RecordingMessageBox& boxes)
{
    QStringList out;
    for (const auto& b : boxes.Boxes())
        out << b.caption;
    return out;
}

} // namespace

TEST_F(VirtualDriveTest, ScanDetectsReadModesFromInquiryAndCapabilities)
{
    aspi::CPersonality scsiMmc = Preset("SONY");
    scsiMmc.m_Vendor = "PLEXTOR";
    scsiMmc.m_Product = "CD-ROM PX-40TS";
    scsiMmc.m_HasCapabilities = true; // SCSI-2 drive whose page 2Ah reports CD-DA
    const struct {
        aspi::CPersonality personality;
        int cdrType, modeType, changeSS, isAtapi;
    } cases[] = {
        {Preset("MMC"), 18, 1, 0, 0},   {Preset("ATAPI"), 17, 1, 0, 1},   {Preset("SONY"), 2, 1, 0, 0},
        {Preset("TOSHIBA"), 3, 0, 1, 0}, {Preset("NEC"), 1, 0, 0, 0},     {Preset("PHILIPS"), 4, 0, 1, 0},
        {Preset("PHILIPS2"), 6, 1, 1, 0}, {Preset("YAMAHA"), 5, 0, 1, 0}, {scsiMmc, 18, 1, 0, 0},
    };
    // At most five CD-ROMs per scan: the cases in groups of five.
    for (size_t from = 0; from < std::size(cases); from += kMaxCdRoms) {
        aspi::CVirtualHost group;
        const size_t to = std::min(std::size(cases), from + kMaxCdRoms);
        for (size_t i = from; i < to; ++i)
            group.AddDrive(aspi::MakeGeneratedDisc(2, 300), cases[i].personality);
        aspi::CScopedConfiguration installed(group);
        g_SendASPI32Command = aspi::SendCommand;
        CBusTables tables;
        tables.m_HostAdapterCount = uint8_t(aspi::GetSupportInfo() & 0xFF);
        ScanBus(tables, nullptr);
        ASSERT_EQ(tables.m_CdRomCount, to - from);
        for (size_t i = from; i < to; ++i) {
            const CdRomDevice& d = tables.m_CdRoms[i - from];
            SCOPED_TRACE(d.m_VendorID.toStdString() + d.m_ProductID.toStdString());
            EXPECT_EQ(d.m_CDRType, cases[i].cdrType);
            EXPECT_EQ(d.m_ModeType, cases[i].modeType);
            EXPECT_EQ(d.m_ChangeSS, cases[i].changeSS);
            EXPECT_EQ(d.m_IsATAPI, cases[i].isAtapi);
            EXPECT_EQ(d.m_OrgSectorSize, 2048);
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(VirtualDriveTest, VirtualDrivesGetLettersFromDThroughTheRegistryView)
{
    host.AddDrive(aspi::MakeDemoDisc());
    host.AddDrive(aspi::MakeDemoDisc(), Preset("TOSHIBA"));
    Install();
    EXPECT_EQ(RefreshDriveMap(t.m_HostAdapterCount), 2);
    ScanBus(t, nullptr);
    ASSERT_EQ(t.m_CdRomCount, 2);
    EXPECT_EQ(t.m_CdRoms[0].m_DriveLetter, 'D');
    EXPECT_EQ(t.m_CdRoms[1].m_DriveLetter, 'E');
    EXPECT_EQ(t.m_Devices[1].m_DriveLetter, 'E');
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(VirtualDriveTest, IdenticalDrivesGetLettersOfTheirOwn)
{
    host.AddDrive(aspi::MakeDemoDisc());
    host.AddDrive(aspi::MakeDemoDisc(), Preset("TOSHIBA"));
    host.AddDrive(aspi::MakeDemoDisc());
    host.AddDrive(aspi::MakeDemoDisc());
    Install();
    EXPECT_EQ(RefreshDriveMap(t.m_HostAdapterCount), 4);
    ScanBus(t, nullptr);
    ASSERT_EQ(t.m_CdRomCount, 4);
    EXPECT_EQ(t.m_CdRoms[0].m_DriveLetter, 'D');
    EXPECT_EQ(t.m_CdRoms[1].m_DriveLetter, 'E');
    EXPECT_EQ(t.m_CdRoms[2].m_DriveLetter, 'F');
    EXPECT_EQ(t.m_CdRoms[3].m_DriveLetter, 'G');
}

TEST_F(VirtualDriveTest, TestRecordWithFittingAndUnfittingReadModes)
{
    aspi::CFaults stuckModeSelect;
    stuckModeSelect.m_NeverComplete = {0x15};
    aspi::CFaults readError;
    readError.m_ReadErrors.push_back({150, 160});
    const struct {
        const char* name;
        aspi::CPersonality personality;
        aspi::CFaults faults;
        bool disc;
        uint8_t mode;
        int result;
        QStringList captions;
    } cases[] = {
        {"MMC", Preset("MMC"), {}, true, kReadModeMMC, 1, {"KALVO: Test ReadCD", "KALVO: Test ReadCD successful"}},
        {"SONY", Preset("SONY"), {}, true, kReadModeSONY, 1, {"KALVO: Test ReadCD", "KALVO: Test ReadCD successful"}},
        {"TOSHIBA", Preset("TOSHIBA"), {}, true, kReadModeTOSHIBA, 1,
         {"KALVO: Test ReadCD", "KALVO: Test ReadCD successful"}},
        {"PHILIPS", Preset("PHILIPS"), {}, true, kReadModePHILIPS, 1,
         {"KALVO: Test ReadCD", "KALVO: Test ReadCD successful"}},
        // The PHILIPS mode swaps the bytes of a drive that sends them in
        // order: the read works, the audio is noise.
        {"MMC as PHILIPS", Preset("MMC"), {}, true, kReadModePHILIPS, 0,
         {"KALVO: Test ReadCD", "KALVO: Test ReadCD: wrong byte order"}},
        {"SONY as NEC", Preset("SONY"), {}, true, kReadModeNEC, 0,
         {"KALVO: Test ReadCD", "KALVO detected an ASPI-error", "KALVO: Test ReadCD NOT successful"}},
        {"TOSHIBA read error", Preset("TOSHIBA"), readError, true, kReadModeTOSHIBA, 0,
         {"KALVO: Test ReadCD", "KALVO detected an ASPI-error", "KALVO: Test ReadCD NOT successful"}},
        {"TOSHIBA mode select stuck", Preset("TOSHIBA"), stuckModeSelect, true, kReadModeTOSHIBA, 0,
         {"KALVO: Test ReadCD", "KALVO detected an ASPI-error", "KALVO: Test SetSectorsize NOT successful"}},
    };
    for (const auto& c : cases)
        host.AddDrive(c.disc ? aspi::MakeDemoDisc() : nullptr, c.personality, c.faults);
    Install();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        CdRomDevice d;
        d.m_Target = uint8_t(i);
        d.m_VendorID = QString::fromStdString(c.personality.m_Vendor);
        d.m_ProductID = QString::fromStdString(c.personality.m_Product);
        const ReadModeInfo* mode = FindReadMode(c.mode);
        d.m_CDRType = mode->Code;
        d.m_ModeType = mode->ModeType;
        d.m_ChangeSS = mode->ChangeSS;
        d.m_OrgSectorSize = 2048;
        boxes.Clear();
        EXPECT_EQ(TestRecord(d, mode->Name), c.result);
        EXPECT_EQ(Captions(boxes), c.captions);
        if (c.faults.m_ReadErrors.size()) {
            // The box explains the read itself, not the mode restore after it.
            ASSERT_EQ(boxes.Boxes().size(), 3u);
            EXPECT_TRUE(boxes.Boxes()[1].text.contains("Action: \t\tReadCD\n"));
            EXPECT_TRUE(boxes.Boxes()[1].text.contains("Sense-Key\t03")) << boxes.Boxes()[1].text.toStdString();
            EXPECT_TRUE(boxes.Boxes()[1].text.contains("ASC\t\t11\nASCQ\t\t05"));
        }
    }
}

TEST_F(VirtualDriveTest, TestRecordTellsWhichDriveAndStopsWhenNotReady)
{
    host.AddDrive(nullptr, Preset("TOSHIBA"));
    Install();
    CdRomDevice d;
    d.m_VendorID = "TOSHIBA ";
    d.m_ProductID = "CD-ROM XM-6201TA";
    d.m_CDRType = kReadModeTOSHIBA;
    d.m_ChangeSS = 1;
    EXPECT_EQ(TestRecord(d, "ReadMode TOSHIBA"), 0);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please insert a CD with an audio track as first track for device:\n"
                                     "TOSHIBA  CD-ROM XM-6201TA (0, 0, 0, ReadMode TOSHIBA)");
    EXPECT_EQ(boxes.Boxes()[0].style, platform::MB_ICONINFORMATION);
    // The TEST UNIT READY failure (empty tray), and nothing after it.
    EXPECT_EQ(boxes.Boxes()[1].text, "No CD-ROM in drive");
}
