// Read-mode detection by vendor and product, and the stored per-drive settings.
#include <gtest/gtest.h>

#include "common/TempProfile.h"
#include "devices/ReadModeDetection.h"
#include "scsi/CdRomDevice.h"
#include "settings/SettingsTable.h"

namespace {
CdRomDevice Drive(const char* vendor, const char* product, const char* rev = "1.00")
{
    CdRomDevice d;
    d.m_VendorID = vendor;
    d.m_ProductID = product;
    d.m_ProductVer = rev;
    d.m_AnsiVersion = 2;
    d.m_IsATAPI = 1;
    return d;
}
} // namespace

TEST(DetectionRulesTest, FirstMatchingRuleSetsTheMode)
{
    const struct {
        const char* vendor;
        const char* product;
        int cdrType, modeType, changeSS;
    } cases[] = {
        {"HP      ", "C4324/C4325     ", 4, 0, 1},
        {"IMS     ", "CDD2000         ", 4, 0, 1},
        {"KODAK   ", "PCD-600         ", 4, 0, 1},
        {"RICOH   ", "MP6200S         ", 4, 0, 1},
        {"MATSHITA", "CD-ROM CR-506   ", 4, 0, 1},
        {"MITSUMI ", "CD-ROM FX400    ", 4, 0, 1},
        {"PHILIPS ", "CDD3600 CD-R/RW ", 6, 1, 1},
        {"PHILIPS ", "CDD2600         ", 4, 0, 1},
        {"PHILIPS ", "PCA80SC         ", 4, 0, 1},
        {"PLASMON ", "RF4100          ", 4, 0, 1},
        {"TOSHIBA ", "CD-ROM XM-6201TA", 3, 0, 1},
        {"IBM     ", "CDRM00203       ", 3, 0, 1},
        {"DEC     ", "RRD45   (C) DEC ", 3, 0, 1},
        {"SCSI-CD ", "ReWritable-2x2x6", 6, 1, 1},
        {"SCSI-CD ", "CD-ROM 4x       ", 2, 1, 0},
        {"YAMAHA  ", "CRW4260         ", 5, 0, 1},
        {"NEC     ", "CD-ROM DRIVE:222", 1, 0, 0},
        {"nec     ", "cd-rom drive:222", 1, 0, 0},
        {"Toshiba ", "DVD-ROM SD-M1401", 3, 0, 1},
        {"SONY    ", "CD-ROM CDU-76S  ", 2, 1, 0},
        {"PLEXTOR ", "CD-ROM PX-40TS  ", 2, 1, 0},
        {"", "", 2, 1, 0},
        {"H", "", 2, 1, 0}, // shorter than the pattern
    };
    for (const auto& c : cases) {
        CdRomDevice d = Drive(c.vendor, c.product);
        d.m_CDRType = 99;
        ApplyDetectionRules(d);
        SCOPED_TRACE(std::string(c.vendor) + "/" + c.product);
        EXPECT_EQ(d.m_CDRType, c.cdrType);
        EXPECT_EQ(d.m_ModeType, c.modeType);
        EXPECT_EQ(d.m_ChangeSS, c.changeSS);
        EXPECT_EQ(d.m_IsATAPI, 0);
    }
}

TEST(DetectionRulesTest, MatchDeviceComparesOnlyGivenPatterns)
{
    const CdRomDevice d = Drive("PHILIPS ", "CDD3610 CD-R/RW ", "3.01");
    EXPECT_EQ(MatchDevice(d, "philips", "", ""), 1);
    EXPECT_EQ(MatchDevice(d, "PHILIPS", "cdd36", "3.0"), 1);
    EXPECT_EQ(MatchDevice(d, "PHILIPS", "CDD36", "2"), 0);
    EXPECT_EQ(MatchDevice(d, "PHILIPS", "CDD26", ""), 0);
    EXPECT_EQ(MatchDevice(d, "PHILIPS  X", "", ""), 0);
    EXPECT_EQ(MatchDevice(d, "", "", ""), 1);
}

TEST(LoadDeviceSettingsTest, AppliesStoredValuesOnlyForTheSameIdentification)
{
    TempProfile profile;
    const QString section = DriveSection(1, 2, 0);
    settings::DriveVendorID.Write(section, "TOSHIBA ");
    settings::DriveProductID.Write(section, "CD-ROM XM-6201TA");
    settings::DriveProductVer.Write(section, "1037");
    settings::DriveCDRTypeAutoDetect.Write(section, 0);
    settings::DriveCDRType.Write(section, 4);
    settings::DriveModeType.Write(section, 1);
    settings::DriveChangeSS.Write(section, 1);

    const struct {
        CdRomDevice drive;
        int result;
    } cases[] = {
        {Drive("TOSHIBA ", "CD-ROM XM-6201TA", "1037"), 1},
        {Drive("TOSHIBA", "CD-ROM XM-6201TA", "1037"), 0},  // padding differs
        {Drive("toshiba ", "CD-ROM XM-6201TA", "1037"), 0},
        {Drive("TOSHIBA ", "CD-ROM XM-6201TA", "1038"), 0},
        {Drive("TOSHIBA ", "CD-ROM XM-6401TA", "1037"), 0},
    };
    for (auto c : cases) {
        c.drive.m_Section = section;
        c.drive.m_CDRType = 18;
        c.drive.m_ModeType = 7;
        c.drive.m_ChangeSS = 7;
        c.drive.m_CDRTypeAutoDetect = 5;
        SCOPED_TRACE(c.drive.m_VendorID.toStdString() + c.drive.m_ProductVer.toStdString());
        EXPECT_EQ(LoadDeviceSettings(c.drive), c.result);
        if (c.result) {
            EXPECT_EQ(c.drive.m_CDRTypeAutoDetect, 0);
            EXPECT_EQ(c.drive.m_CDRType, 4);
            EXPECT_EQ(c.drive.m_ModeType, 1);
            EXPECT_EQ(c.drive.m_ChangeSS, 1);
        } else {
            EXPECT_EQ(c.drive.m_CDRTypeAutoDetect, 1);
            EXPECT_EQ(c.drive.m_CDRType, 18);
            EXPECT_EQ(c.drive.m_ModeType, 7);
            EXPECT_EQ(c.drive.m_ChangeSS, 7);
        }
    }
}

TEST(LoadDeviceSettingsTest, NothingStoredMeansAutomatic)
{
    TempProfile profile;
    CdRomDevice d = Drive("SONY    ", "CD-ROM CDU-76S  ");
    d.m_Section = DriveSection(0, 4, 0);
    d.m_CDRTypeAutoDetect = 0;
    EXPECT_EQ(LoadDeviceSettings(d), 0);
    EXPECT_EQ(d.m_CDRTypeAutoDetect, 1);
}
