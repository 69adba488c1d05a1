// GetASPI32SupportInfo, host adapter inquiry and device types, and the
// virtual drive configuration file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

#include "AspiTestUtil.h"
#include "aspi/Layer.h"
#include "aspi/linux/LinuxSystem.h"
#include "aspi/virtual/Config.h"
#include "aspi/virtual/DiscImage.h"
#include "common/TempProfile.h"
#include "platform/Library.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A system with no SCSI devices at all.
class CNoDevices : public aspi::ILinuxSystem {
public:
    std::vector<std::string> ListDir(const std::string&) override { return {}; }
    bool ReadText(const std::string&, std::string*) override { return false; }
    bool ReadLink(const std::string&, std::string*) override { return false; }
    int Open(const std::string&, int) override { return -2; }
    int Ioctl(int, unsigned long, void*) override { return -22; }
    void Close(int) override {}
    std::string GroupOf(const std::string&) override { return "cdrom"; }
};

class Configuration : public ::testing::Test {
protected:
    void TearDown() override
    {
        aspi::ResetConfiguration();
        aspi::ClearMessages();
    }
    // Installs what the file at the profile's place describes, with no real drives.
    void Load(const std::string* text)
    {
        const std::string path = aspi::VirtualDrivesIniPath();
        if (text) {
            std::ofstream out(path, std::ios::binary);
            out << *text;
        } else {
            std::remove(path.c_str());
        }
        aspi::InstallAdapters(aspi::BuildAdapters(std::make_shared<CNoDevices>(), path));
    }
    void Load(const std::string& text) { Load(&text); }
    std::string Inquiry(uint8_t target)
    {
        CRequest r;
        if (r.Run({0x12, 0, 0, 0, 36, 0}, 36, 0x48, target) != SS_COMP)
            return "status " + std::to_string(r.m_Srb.SRB_Status);
        return std::string(reinterpret_cast<char*>(&r.m_Buf[8]), 28);
    }
    uint8_t TrackCount(uint8_t target)
    {
        CRequest r;
        if (r.Run({0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 804, 0x48, target) != SS_COMP)
            return 0;
        return r.m_Buf[3];
    }

    TempProfile m_profile;
};

TEST_F(Configuration, SupportInfoCountsAdapters)
{
    aspi::CVirtualHost host;
    host.AddDrive(aspi::MakeDemoDisc());
    host.AddAdapter("ahci", 16, 3, 0x20000);
    {
        aspi::CScopedConfiguration config(host);
        EXPECT_EQ(aspi::GetSupportInfo(), (uint32_t(SS_COMP) << 8) | 2);

        SRB_HAInquiry inq {};
        inq.SRB_HaId = 1;
        ASSERT_EQ(aspi::SendCommand(&inq), SS_COMP);
        EXPECT_EQ(inq.HA_Count, 2);
        EXPECT_EQ(inq.HA_SCSI_ID, 7);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inq.HA_ManagerId), 16), "KALVO ASPI      ");
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inq.HA_Identifier), 16), "ahci            ");
        const Bytes unique(inq.HA_Unique, inq.HA_Unique + 8);
        EXPECT_EQ(unique, (Bytes {3, 0, 0x02, 16, 0x00, 0x00, 0x02, 0x00}));   // 16 targets, 128 KiB

        inq.SRB_HaId = 0;
        ASSERT_EQ(aspi::SendCommand(&inq), SS_COMP);
        EXPECT_EQ(Bytes(inq.HA_Unique, inq.HA_Unique + 8), (Bytes {0, 0, 0x02, 8, 0x00, 0x00, 0x01, 0x00}));
        inq.SRB_HaId = 2;
        EXPECT_EQ(aspi::SendCommand(&inq), SS_INVALID_HA);

        SRB_GDEVBlock dev {};
        dev.SRB_Cmd = SC_GET_DEV_TYPE;
        ASSERT_EQ(aspi::SendCommand(&dev), SS_COMP);
        EXPECT_EQ(dev.SRB_DeviceType, DTYPE_CDROM);
        dev.SRB_Target = 1;
        EXPECT_EQ(aspi::SendCommand(&dev), SS_NO_DEVICE);
        dev.SRB_HaId = 9;
        EXPECT_EQ(aspi::SendCommand(&dev), SS_INVALID_HA);

        CRequest r;
        EXPECT_EQ(r.Run({0, 0, 0, 0, 0, 0}, 0, 0x48, 4), SS_NO_DEVICE);
        uint8_t junk[8] = {0x09};
        EXPECT_EQ(aspi::SendCommand(junk), SS_INVALID_CMD);
    }
    Load(std::string("[VirtualDrives]\nEnabled=0\n[Drive1]\nImage=demo\n"));
    EXPECT_EQ(aspi::GetSupportInfo(), uint32_t(SS_NO_ADAPTERS) << 8);
    Load(std::string("; no drives at all\n"));
    EXPECT_EQ(aspi::GetSupportInfo(), uint32_t(SS_NO_ADAPTERS) << 8);
    Load(std::string("[Drive1]\nEnabled=0\n"));
    EXPECT_EQ(aspi::GetSupportInfo(), uint32_t(SS_NO_ADAPTERS) << 8);
    // a folder where the file should be: said so, and no virtual drives
    const std::string path = aspi::VirtualDrivesIniPath();
    std::remove(path.c_str());
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    aspi::InstallAdapters(aspi::BuildAdapters(std::make_shared<CNoDevices>(), path));
    EXPECT_EQ(aspi::GetSupportInfo(), uint32_t(SS_NO_ADAPTERS) << 8);
    ASSERT_EQ(aspi::Messages().size(), 1u);
    EXPECT_EQ(aspi::Messages()[0], path + " is not a regular file; no virtual drives");
    ::rmdir(path.c_str());
}

TEST_F(Configuration, NoFileGivesTheDemoDrive)
{
    Load(nullptr);
    EXPECT_EQ(aspi::GetSupportInfo(), 0x0101u);
    EXPECT_EQ(Inquiry(0), "KALVO   VIRTUAL CD-ROM  1.0 ");
    EXPECT_EQ(TrackCount(0), 4);
    EXPECT_TRUE(aspi::Messages().empty());
}

TEST_F(Configuration, AByteOrderMarkAtTheStartIsAccepted)
{
    Load("\xEF\xBB\xBF[Drive1]\nvendor=BOMVEND\n");
    EXPECT_EQ(Inquiry(0).substr(0, 8), "BOMVEND ");
    EXPECT_TRUE(aspi::Messages().empty());
}

TEST_F(Configuration, SeveralDrivesWithPersonalitiesAndFaults)
{
    Load(std::string("[Drive1]\n"
                     "Image = generated:3:2\n"
                     "Personality = nec   ; a comment after the value\n"
                     "Revision = \"4.5\"\n"
                     "ReadError1 = 10-20 03/11/05 1\n"
                     "BecomingReady = 2000\n"
                     "\n"
                     "[Drive2]\n"
                     "Enabled = 0\n"
                     "\n"
                     "# the enhanced demo disc on a drive of our own\n"
                     "[Drive3]\n"
                     "Image = demo+data\n"
                     "Vendor = ACME\n"
                     "Product = Super Drive\n"
                     "AnsiVersion = 2\n"
                     "ReadCommands = D8, 28\n"
                     "Capabilities = 0\n"
                     "SpeedLimit = 4 # four times\n"
                     "NeverComplete = 4B\n"));
    EXPECT_TRUE(aspi::Messages().empty()) << aspi::Messages()[0];
    EXPECT_EQ(aspi::GetSupportInfo(), 0x0101u);
    EXPECT_EQ(Inquiry(0), "NEC     CD-ROM DRIVE:5024.5 ");
    EXPECT_EQ(TrackCount(0), 3);
    EXPECT_EQ(Inquiry(1), "ACME    Super Drive     1.0 ") << "the disabled drive takes no target";
    EXPECT_EQ(TrackCount(1), 5);

    aspi::AdapterPtr adapter = aspi::CurrentAdapters()[0];
    auto* virt = dynamic_cast<aspi::CVirtualAdapter*>(adapter.get());
    ASSERT_NE(virt, nullptr);
    const aspi::CPersonality nec = virt->DriveAt(0, 0)->Personality();
    EXPECT_TRUE(nec.m_ReadD4);
    EXPECT_FALSE(nec.m_HasCapabilities);
    const aspi::CFaults f = virt->DriveAt(0, 0)->Faults();
    ASSERT_EQ(f.m_ReadErrors.size(), 1u);
    EXPECT_EQ(f.m_ReadErrors[0].m_First, 10u);
    EXPECT_EQ(f.m_ReadErrors[0].m_Last, 20u);
    EXPECT_EQ(f.m_ReadErrors[0].m_Asc, 0x11);
    EXPECT_EQ(f.m_ReadErrors[0].m_Attempts, 1);
    EXPECT_EQ(f.m_BecomingReadyMs, 2000u);
    const aspi::CPersonality acme = virt->DriveAt(1, 0)->Personality();
    EXPECT_TRUE(acme.m_ReadD8 && acme.m_Read10 && !acme.m_ReadBE && !acme.m_ReadD4);
    EXPECT_EQ(acme.m_AnsiVersion, 2);
    const aspi::CFaults g = virt->DriveAt(1, 0)->Faults();
    EXPECT_EQ(g.m_SpeedLimit, 4.0);
    EXPECT_EQ(g.m_NeverComplete, Bytes {0x4B});
}

TEST_F(Configuration, ImagePathsAreTakenFromTheFilesFolder)
{
    const std::string folder = m_profile.ConfigDir().toStdString();
    ASSERT_EQ(aspi::WriteCueSheet(*aspi::MakeGeneratedDisc(7, 75), folder + "seven.cue", nullptr), 0);
    Load(std::string("[Drive1]\nImage=seven.cue\n[Drive2]\nImage=" + folder + "seven.cue\n"));
    EXPECT_TRUE(aspi::Messages().empty());
    EXPECT_EQ(TrackCount(0), 7);
    EXPECT_EQ(TrackCount(1), 7);
}

TEST_F(Configuration, BadEntriesAreReportedAndSkipped)
{
    Load(std::string("[Drive1]\n"
                     "Image=missing.cue\n"
                     "Personality=SPEEDY\n"
                     "ReadError=lots\n"
                     "SpeedLimit=fast\n"
                     "Colour=blue\n"
                     "ByteSwap=maybe\n"
                     "Vendor=A VERY LONG VENDOR NAME\n"
                     "NeverComplete=ZZ\n"
                     "[Drive2]\n"
                     "Image=generated:0:5\n"
                     "[Printer]\n"
                     "Enabled=1\n"
                     "garbage line without equals\n"));
    const std::vector<std::string> m = aspi::Messages();
    const std::string file = aspi::VirtualDrivesIniPath();
    auto has = [&](const std::string& part) {
        for (const std::string& s : m)
            if (s.find(part) != std::string::npos && s.find(file) == 0)
                return true;
        return false;
    };
    EXPECT_TRUE(has("[Drive1] Image=missing.cue: cannot open"));
    EXPECT_TRUE(has("[Drive1] Personality=SPEEDY: is not one of MMC"));
    EXPECT_TRUE(has("[Drive1] ReadError=lots: is not FIRST[-LAST] KEY/ASC/ASCQ [ATTEMPTS]"));
    EXPECT_TRUE(has("[Drive1] SpeedLimit=fast: is not a speed factor"));
    EXPECT_TRUE(has("[Drive1] Colour=blue: is not a known setting"));
    EXPECT_TRUE(has("[Drive1] ByteSwap=maybe: is not 0 or 1"));
    EXPECT_TRUE(has("[Drive1] Vendor=A VERY LONG VENDOR NAME: is longer than 8 characters"));
    EXPECT_TRUE(has("[Drive1] NeverComplete=ZZ: is not * or a list of opcodes"));
    EXPECT_TRUE(has("[Drive2] Image=generated:0:5: is not generated:TRACKS:SECONDS"));
    EXPECT_TRUE(has("[Printer]: not a drive section"));
    // the drives are still there, with empty trays and the defaults
    EXPECT_EQ(aspi::GetSupportInfo(), 0x0101u);
    EXPECT_EQ(Inquiry(0), "A VERY LVIRTUAL CD-ROM  1.0 ");
    CRequest r;
    EXPECT_EQ(r.Run({0, 0, 0, 0, 0, 0}, 0, 0x48, 0), SS_ERR);
    EXPECT_EQ(r.Sense(), 0x023A00u);
    EXPECT_EQ(r.Run({0, 0, 0, 0, 0, 0}, 0, 0x48, 1), SS_ERR);
}

TEST_F(Configuration, PipeInPlaceOfTheFileIsRefusedWithoutWaiting)
{
    const std::string path = aspi::VirtualDrivesIniPath();
    std::remove(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    auto build = std::async(std::launch::async, [&] { return aspi::BuildAdapters(std::make_shared<CNoDevices>(), path); });
    if (build.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
        ::close(::open(path.c_str(), O_WRONLY | O_NONBLOCK));   // let it go
        build.wait();
        FAIL() << "the layer waited for a writer";
    }
    EXPECT_TRUE(build.get().empty());
    EXPECT_EQ(aspi::Messages(), std::vector<std::string> {path + " is not a regular file; no virtual drives"});
    std::remove(path.c_str());
}

TEST_F(Configuration, LinesItCannotUseAreReportedWithFileAndLine)
{
    const std::string file = aspi::VirtualDrivesIniPath();
    const struct {
        const char* m_Text;
        std::string m_Message;
        uint32_t m_Support;   // what the layer then reports
    } cases[] = {
        {"[Drive1]\nImage=demo\ngarbage line\n", file + ", line 3: \"garbage line\" is not KEY=VALUE; ignored", 0x0101},
        {"; drives\nImage=demo\n[Drive1]\n", file + ", line 2: \"Image=demo\" comes before any [section]; ignored", 0x0101},
        {"[Drive1\nImage=generated:2:2\n", file + ", line 1: \"[Drive1\" has no closing \"]\"; read as [Drive1]", 0x0101},
        {"", file + " is empty: no virtual drives (without the file there is the demo drive)", uint32_t(SS_NO_ADAPTERS) << 8},
        {" \r\n\n", file + " is empty: no virtual drives (without the file there is the demo drive)", uint32_t(SS_NO_ADAPTERS) << 8},
        {"[Drive1]\n\n[Drive9]\nImage=demo\n", file + ", line 3, [Drive9]: drives are [Drive1] to [Drive8]; ignored", 0x0101},
        {"[Drive0]\n", file + ", line 1, [Drive0]: drives are [Drive1] to [Drive8]; ignored", uint32_t(SS_NO_ADAPTERS) << 8},
        {"[Drive12]\n", file + ", line 1, [Drive12]: drives are [Drive1] to [Drive8]; ignored", uint32_t(SS_NO_ADAPTERS) << 8},
    };
    for (const auto& c : cases) {
        aspi::ClearMessages();
        Load(std::string(c.m_Text));
        EXPECT_EQ(aspi::Messages(), std::vector<std::string> {c.m_Message}) << c.m_Text;
        EXPECT_EQ(aspi::GetSupportInfo(), c.m_Support) << c.m_Text;
    }
    // a .bin that ends inside a block loads, and says what it left out
    aspi::ClearMessages();
    const std::string folder = m_profile.ConfigDir().toStdString();
    {
        std::ofstream(folder + "odd.bin", std::ios::binary) << std::string(3 * aspi::kBlockBytes + 7, '\0');
        std::ofstream(folder + "odd.cue") << "FILE \"odd.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n";
    }
    Load(std::string("[Drive1]\nImage=odd.cue\n"));
    EXPECT_EQ(aspi::Messages(), std::vector<std::string> {file + ", [Drive1] Image=odd.cue: odd.bin is not a whole number "
                                                                 "of 2352-byte blocks: its last 7 bytes are left out"});
    EXPECT_EQ(TrackCount(0), 1);
}

TEST_F(Configuration, SpeedLimitOutsideItsRangeIsRefused)
{
    const struct {
        const char* m_Value;
        bool m_Taken;
        double m_Factor;
    } cases[] = {
        {"0", true, 0}, {"0.1", true, 0.1}, {"4", true, 4}, {"100", true, 100},
        {"nan", false, 0}, {"-nan", false, 0}, {"inf", false, 0}, {"1e-300", false, 0}, {"0.05", false, 0},
        {"-1", false, 0}, {"101", false, 0}, {"1e400", false, 0},
    };
    for (const auto& c : cases) {
        aspi::ClearMessages();
        Load("[Drive1]\nSpeedLimit=" + std::string(c.m_Value) + "\n");
        EXPECT_EQ(aspi::Messages().empty(), c.m_Taken) << c.m_Value;
        auto* virt = dynamic_cast<aspi::CVirtualAdapter*>(aspi::CurrentAdapters().at(0).get());
        ASSERT_NE(virt, nullptr);
        EXPECT_EQ(virt->DriveAt(0, 0)->Faults().m_SpeedLimit, c.m_Factor) << c.m_Value;
    }
}

TEST_F(Configuration, EachMessageNamesTheDriveItConcerns)
{
    Load(std::string("[Drive1]\nImage=demo\n[Drive2]\nEnabled=0\n[Drive3]\nColour=blue\n[Printer]\n"));
    const std::string file = aspi::VirtualDrivesIniPath();
    struct Seen {
        std::string m_Text;
        uint8_t m_Ha, m_Target, m_Lun;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    for (uint32_t i = 0;; ++i) {
        char buf[256];
        uint8_t ha = 1, target = 1, lun = 1;
        const uint32_t n = aspi::GetMessage(i, &ha, &target, &lun, buf, sizeof buf);
        if (n == 0)
            break;
        ASSERT_EQ(n, std::strlen(buf));
        seen.push_back({buf, ha, target, lun});
    }
    const std::vector<Seen> expected = {
        {file + ", [Drive3] Colour=blue: is not a known setting; ignored", 0, 1, 0},   // the second drive
        {file + ", [Printer]: not a drive section (name drives [Drive1], [Drive2], ...); ignored", 0, 0xFF, 0xFF},
    };
    EXPECT_EQ(seen, expected);
    char small[8] = "xxxxxxx";
    EXPECT_EQ(aspi::GetMessage(1, nullptr, nullptr, nullptr, small, sizeof small), expected[1].m_Text.size());
    EXPECT_STREQ(small, expected[1].m_Text.substr(0, 7).c_str());
    EXPECT_EQ(aspi::GetMessage(2, nullptr, nullptr, nullptr, small, sizeof small), 0u);
    EXPECT_STREQ(small, "");
}

TEST_F(Configuration, SharedLibraryExportsTheEntryPoints)
{
    platform::HMODULE lib = platform::LoadLibraryA("wnaspi32.dll");
    ASSERT_NE(lib, nullptr) << platform::GetLibraryLoader().LastError();
    auto info = reinterpret_cast<PFN_GetASPI32SupportInfo>(platform::GetProcAddress(lib, "GetASPI32SupportInfo"));
    auto send = reinterpret_cast<PFN_SendASPI32Command>(platform::GetProcAddress(lib, "SendASPI32Command"));
    ASSERT_TRUE(info && send);
    // the library has its own configuration: real drives (none here), then
    // the demo drive, as the profile has no virtual-drives.ini
    const uint32_t support = info();
    EXPECT_EQ(support >> 8, SS_COMP);
    ASSERT_GE(support & 0xFF, 1u);
    SRB_HAInquiry inq {};
    inq.SRB_HaId = static_cast<uint8_t>((support & 0xFF) - 1);
    ASSERT_EQ(send(&inq), SS_COMP);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(inq.HA_Identifier), 7), "VIRTUAL");
    // the optional device-node entry point: a virtual drive has no node
    auto node = reinterpret_cast<PFN_GetASPI32DeviceNode>(platform::GetProcAddress(lib, "GetASPI32DeviceNode"));
    ASSERT_TRUE(node);
    char buf[32] = "untouched";
    EXPECT_EQ(node(inq.SRB_HaId, 0, 0, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    // the optional message entry point: no configuration, nothing to say
    auto message = reinterpret_cast<PFN_GetASPI32Message>(platform::GetProcAddress(lib, "GetASPI32Message"));
    ASSERT_TRUE(message);
    uint8_t ha = 0, target = 0, lun = 0;
    EXPECT_EQ(message(0, &ha, &target, &lun, buf, sizeof buf), 0u);
    EXPECT_EQ(ha, 0xFF);
    platform::FreeLibrary(lib);
}

} // namespace

TEST_F(Configuration, ReadFaultKeys)
{
    Load("[Drive1]\nReadOffset=-1164\nOverread=1\nCache=600\nDamage=100-120 0.01\nDamage2=7 1\n"
         "Scratch=200-202\nScratch2=9\nC2=2\n");
    EXPECT_TRUE(aspi::Messages().empty());
    auto* virt = dynamic_cast<aspi::CVirtualAdapter*>(aspi::CurrentAdapters().at(0).get());
    ASSERT_NE(virt, nullptr);
    const aspi::CFaults f = virt->DriveAt(0, 0)->Faults();
    EXPECT_EQ(f.m_ReadOffset, -1164);
    EXPECT_TRUE(f.m_Overread);
    EXPECT_EQ(f.m_Cache, 600u);
    ASSERT_EQ(f.m_Damage.size(), 2u);
    EXPECT_EQ(f.m_Damage[0].m_First, 100u);
    EXPECT_EQ(f.m_Damage[0].m_Last, 120u);
    EXPECT_EQ(f.m_Damage[0].m_Rate, 0.01);
    EXPECT_EQ(f.m_Damage[1].m_Last, 7u);
    ASSERT_EQ(f.m_Scratch.size(), 2u);
    EXPECT_EQ(f.m_Scratch[0].m_Last, 202u);
    EXPECT_EQ(f.m_Scratch[1].m_First, 9u);
    EXPECT_EQ(f.m_C2, aspi::C2Pointers::NeverSet);

    // values it cannot use: a message each, and the drive as without them
    for (const char* bad : {"ReadOffset=5881", "ReadOffset=six", "Overread=2", "Cache=-1", "C2=3", "Damage=100",
                            "Damage=100-90 0.1", "Damage=100 0", "Damage=100 1.5", "Damage=100 nan", "Scratch=x",
                            "Scratch=5-4"}) {
        SCOPED_TRACE(bad);
        aspi::ClearMessages();
        Load(std::string("[Drive1]\n") + bad + "\n");
        ASSERT_EQ(aspi::Messages().size(), 1u);
        EXPECT_NE(aspi::Messages()[0].find(bad), std::string::npos) << aspi::Messages()[0];
        auto* v = dynamic_cast<aspi::CVirtualAdapter*>(aspi::CurrentAdapters().at(0).get());
        EXPECT_FALSE(v->DriveAt(0, 0)->Faults().AudioFaults());
    }
}
