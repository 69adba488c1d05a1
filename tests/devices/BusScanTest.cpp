// The bus scan against a scripted pass-through: what is probed, what the
// tables keep, the limit messages and the texts of tree and list.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>

#include "FakeBus.h"
#include "TreeDump.h"
#include "aspi/aspi.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "devices/BusScan.h"
#include "devices/DriveMapProbe.h"
#include "platform/DriveMap.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"

namespace {

class BusScanTest : public ::testing::Test {
protected:
    void Scan(int adapterCount = -1)
    {
        t.m_HostAdapterCount = uint8_t(adapterCount < 0 ? bus.adapters.size() : adapterCount);
        ScanBus(t, nullptr);
        FillInfoTree(t, &tree, &list);
    }
    QStringList ListTexts() const
    {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.item(i)->text();
        return out;
    }
    TempProfile profile;
    FakeBus bus;
    RecordedBoxes boxes;
    CBusTables t;
    QTreeWidget tree;
    QListWidget list;
};

} // namespace

TEST_F(BusScanTest, NoDeviceGivesSingularRootsAndAnEmptyList)
{
    bus.adapters.push_back({});
    Scan();
    EXPECT_EQ(t.m_DeviceCount, 0);
    EXPECT_EQ(t.m_CdRomCount, 0);
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Host-Adapter: 1");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "Device: 0");
    EXPECT_EQ(tree.topLevelItem(1)->childCount(), 0);
    EXPECT_TRUE(tree.topLevelItem(0)->isExpanded());
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(BusScanTest, TreeAndListTextsForAdapterAndDevices)
{
    FakeAdapter a;
    a.identifier = "abc";
    a.manager = "ASPI for WIN32";
    a.alignment = 3;
    a.residual = 0x02;
    a.scsiId = 7;
    a.maxTransfer = 65536;
    bus.adapters.push_back(a);
    FakeDevice disk = Disk(0, 0, 0);
    disk.flags = 0x72; // 32-bit, 16-bit, synchronous, command queuing
    bus.devices.push_back(disk);
    FakeDevice cd = CdRom(0, 3, 1, "TOSHIBA", "CD-ROM XM-6201TA", "1037");
    cd.ansi = 0x0A; // only bits 0-2 count
    bus.devices.push_back(cd);
    Scan();

    const QStringList expected = {
        "Host-Adapter: 1",
        "  HA#01: ABC",
        "    SCSI-Manager: ASPI for WIN32",
        "    SCSI-ID: 7",
        "    Maximum Targets: 8",
        "    Maximum transfer length: 65536",
        "    Residual byte count supported: Yes",
        "    Allignment: 4-byte",
        "Devices: 2",
        "  Device#01: Disk Device->IBM      DDRS-34560       S97B",
        "    HAN: 0",
        "    SCSI-ID: 0",
        "    LUN: 0",
        "    ANSI standard: 2",
        "    SCSI standard: SCSI-2",
        "    Supporting relative address mode: No",
        "    Supporting 32-bit data transfer: Yes",
        "    Supporting 16-bit data transfer: Yes",
        "    Supporting synchrounus data transfer: Yes",
        "    Supporting linked commands: No",
        "    Supporting command queuing: Yes",
        "    Supporting software reset: No",
        "  Device#02: CD-ROM Device->TOSHIBA  CD-ROM XM-6201TA 1037",
        "    HAN: 0",
        "    SCSI-ID: 3",
        "    LUN: 1",
        "    Drive Letter: ?",
        "    ANSI standard: 2",
        "    SCSI standard: SCSI-2",
        "    Supporting relative address mode: No",
        "    Supporting 32-bit data transfer: No",
        "    Supporting 16-bit data transfer: No",
        "    Supporting synchrounus data transfer: No",
        "    Supporting linked commands: No",
        "    Supporting command queuing: No",
        "    Supporting software reset: No",
    };
    EXPECT_EQ(DumpTree(tree), expected);
    EXPECT_TRUE(tree.topLevelItem(1)->isExpanded());
    EXPECT_EQ(ListTexts(), QStringList{"CDR#01 (HAN 0, SCSI-ID 3, LUN 1): TOSHIBA  CD-ROM XM-6201TA 1037"});

    const CdRomDevice& rec = t.m_CdRoms[0];
    EXPECT_EQ(rec.m_VendorID, "TOSHIBA ");
    EXPECT_EQ(rec.m_ProductID, "CD-ROM XM-6201TA");
    EXPECT_EQ(rec.m_ProductVer, "1037");
    EXPECT_EQ(rec.m_Section, "CD-ROM\\000301");
    EXPECT_EQ(rec.m_AnsiVersion, 2);
    EXPECT_EQ(rec.m_CDRType, 3); // detected: TOSHIBA
    EXPECT_EQ(rec.m_CDRTypeAutoDetect, 1);
    EXPECT_EQ(rec.m_OrgSectorSize, 2048);
}

TEST_F(BusScanTest, AdapterTargetCountDecidesTheProbedTargets)
{
    const struct {
        uint8_t reported;
        int probed;
    } cases[] = {{0, 8}, {7, 8}, {8, 8}, {16, 16}, {32, 8}};
    for (const auto& c : cases) {
        FakeAdapter a;
        a.maxTargets = c.reported;
        bus.adapters.push_back(a);
    }
    Scan();
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto probed = bus.ProbedTargets(uint8_t(i));
        ASSERT_EQ(int(probed.size()), cases[i].probed) << "reported " << int(cases[i].reported);
        for (int target = 0; target < cases[i].probed; ++target)
            EXPECT_EQ(probed[target], std::make_pair(target, 8));
    }
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Host-Adapters: 5");
    EXPECT_EQ(tree.topLevelItem(0)->child(3)->child(2)->text(0), "Maximum Targets: 16");
}

TEST_F(BusScanTest, SixthCdRomIsLeftOutAndReportedAfterTheScan)
{
    bus.adapters.push_back({});
    for (uint8_t target = 0; target < 6; ++target)
        bus.devices.push_back(CdRom(0, target, 0, "SONY", "CD-ROM CDU-" + std::to_string(70 + target)));
    bus.devices.push_back(Disk(0, 6, 0));
    Scan();
    EXPECT_EQ(t.m_CdRomCount, 5);
    EXPECT_EQ(t.m_DeviceCount, 6);
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(list.item(4)->text(), "CDR#05 (HAN 0, SCSI-ID 4, LUN 0): SONY     CD-ROM CDU-74    1.0 ");
    EXPECT_EQ(tree.topLevelItem(1)->text(0), "Devices: 6");
    EXPECT_EQ(tree.topLevelItem(1)->child(5)->text(0), "Device#06: Disk Device->IBM      DDRS-34560       S97B");
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(tree.topLevelItem(1)->child(i)->text(0).contains("CDU-75"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "This verson of KALVO do only support up to 5 CD-ROM devices to detect.\n"
                                      "But i found more.\nPlease send me an email if you need more.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO");
    EXPECT_EQ(boxes.Boxes()[0].style, platform::MB_OK);
}

TEST_F(BusScanTest, DeviceLimitMessageOnlyWhenThereAreMoreThanTwenty)
{
    bus.adapters.push_back({});
    for (uint8_t target = 0; target < 3; ++target)
        for (uint8_t lun = 0; lun < 8; ++lun)
            if (target * 8 + lun < 20)
                bus.devices.push_back(Disk(0, target, lun));
    Scan();
    EXPECT_EQ(t.m_DeviceCount, 20);
    EXPECT_TRUE(boxes.Boxes().empty());

    bus.devices.push_back(Disk(0, 7, 7));
    Scan();
    EXPECT_EQ(t.m_DeviceCount, 20);
    EXPECT_EQ(tree.topLevelItem(3)->text(0), "Devices: 20");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "This verson of KALVO do only support up to 20 devices to detect.\n"
                                      "But i found more.\nPlease send me an email if you need more.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO");
}

TEST_F(BusScanTest, FailedAdapterInquiryIsReportedAndTheScanGoesOn)
{
    FakeAdapter broken;
    broken.status = SS_INVALID_HA;
    bus.adapters.push_back(broken);
    bus.adapters.push_back({});
    bus.devices.push_back(CdRom(0, 0, 0));
    bus.devices.push_back(CdRom(1, 2, 0));
    Scan();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "An error occured during execution of the 'Host Adapter Inquiry' command.\nError# 129");
    EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO detected an error");
    EXPECT_EQ(boxes.Boxes()[0].style, platform::MB_ICONERROR);
    EXPECT_TRUE(bus.ProbedTargets(0).empty());
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->child(2)->text(0), "Maximum Targets: 0");
    ASSERT_EQ(t.m_CdRomCount, 1);
    EXPECT_EQ(t.m_CdRoms[0].m_HA, 1);
    EXPECT_EQ(t.m_CdRoms[0].m_Target, 2);
}

TEST_F(BusScanTest, MoreThanFiveAdaptersAreCutToFive)
{
    for (int i = 0; i < 7; ++i)
        bus.adapters.push_back({});
    Scan();
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Found 7 host adapters.\nCan only support 5 host adapters.\nPlease send the author an email.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO detected an error");
    EXPECT_EQ(t.m_HostAdapterCount, 5);
    EXPECT_EQ(bus.Count(SC_HA_INQUIRY), 5);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), "Host-Adapters: 5");
}

TEST_F(BusScanTest, FailedInquirySkipsTheAddress)
{
    bus.adapters.push_back({});
    FakeDevice bad = CdRom(0, 1, 0);
    bad.inquiryStatus = SS_ERR;
    bus.devices.push_back(bad);
    bus.devices.push_back(CdRom(0, 2, 0, "NEC", "CD-ROM DRIVE:222", "3.1"));
    Scan();
    ASSERT_EQ(t.m_DeviceCount, 1);
    EXPECT_EQ(t.m_CdRoms[0].m_Target, 2);
    EXPECT_EQ(t.m_CdRoms[0].m_CDRType, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO detected an ASPI-error");
    EXPECT_TRUE(boxes.Boxes()[0].text.contains("AspiDeviceInfo")) << boxes.Boxes()[0].text.toStdString();
}

TEST_F(BusScanTest, DrivesOfTheMapGetLettersThroughTheRegistryView)
{
    bus.adapters.push_back({});
    bus.adapters.push_back({});
    bus.devices.push_back(CdRom(1, 0, 0, "KALVO", "VIRTUAL CD-ROM", "1.0"));
    bus.devices.push_back(Disk(0, 1, 0));
    bus.devices.push_back(CdRom(0, 5, 2, "PLEXTOR", "CD-ROM PX-40TS", "1.01"));
    auto node = [](uint8_t ha, uint8_t, uint8_t, char* buf, uint32_t size) -> uint32_t {
        return ha == 0 ? uint32_t(snprintf(buf, size, "/dev/sg3")) : 0;
    };
    EXPECT_EQ(RefreshDriveMap(2, node), 2);
    const auto& map = platform::GetDriveMap();
    EXPECT_EQ(map.FindLetter('D')->deviceNode, "/dev/sg3");
    EXPECT_EQ(map.FindLetter('E')->deviceNode, "");
    EXPECT_TRUE(boxes.Boxes().empty());

    Scan();
    ASSERT_EQ(t.m_CdRomCount, 2);
    EXPECT_EQ(t.m_CdRoms[0].m_DriveLetter, 'D');
    EXPECT_EQ(t.m_CdRoms[1].m_DriveLetter, 'E');
    EXPECT_EQ(tree.topLevelItem(1)->child(2)->child(3)->text(0), "Drive Letter: E");
    platform::GetDriveMap().Clear();
    platform::SetRegistry(nullptr);
}
