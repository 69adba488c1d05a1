#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "common/TempProfile.h"
#include "platform/Paths.h"
#include "settings/Profile.h"
#include "settings/SettingsStore.h"
#include "settings/SettingsTable.h"

namespace {

struct IntCase {
    int id;
    int def;
};
struct StringCase {
    int id;
    const char* def;
};

TEST(SettingsStore, EmptyProfileYieldsEveryDefault)
{
    TempProfile profile;
    CSettingsStore store;
    const IntCase ints[] = {{SID_FILENAME_MODE, 0}, {SID_SAVED_START, 0}, {SID_SAVED_END, 0},
                            {SID_START_DRIVE, 0}, {SID_ENABLE_SPEED, 0}, {SID_READING_SPEED, 255},
                            {SID_SECTORS_PER_READ, 27}, {SID_SAFETY_WAV, 1}, {SID_SAFETY_MP3, 1},
                            {SID_MP3_BITRATE, 128}, {14, 0}, {15, 0}, {SID_DEFAULT_SAVE_NAME, 0}};
    for (const auto& c : ints)
        EXPECT_EQ(store.ReadInt(c.id), c.def) << "id " << c.id;
    const StringCase strings[] = {{SID_DEFAULT_SAVE_NAME, "KALVO"}, {SID_COMPILED_SAVE_NAME, "%0%n"},
                                  {SID_STRING1, "BRELLWICK"}, {SID_STRING2, "HAL"}, {SID_STRING3, "42"},
                                  {14, ""}, {15, ""}, {SID_SECTORS_PER_READ, ""}};
    for (const auto& c : strings)
        EXPECT_EQ(store.ReadString(c.id), QString(c.def)) << "id " << c.id;
    EXPECT_EQ(store.ReadString(SID_DEFAULT_SAVE_PATH), platform::MusicDir());
    EXPECT_TRUE(store.ReadString(SID_DEFAULT_SAVE_PATH).endsWith('/'));
}

TEST(SettingsStore, TableDefaultsOnEmptyProfile)
{
    TempProfile profile;
    // Every fixed setting reads its default, and the names are all distinct.
    QSet<QString> names;
    for (const auto& e : settings::All()) {
        if (e.intSetting) {
            EXPECT_EQ(e.intSetting->Read(), e.intSetting->def) << e.intSetting->value;
            names.insert(QString(e.intSetting->section) + "/" + e.intSetting->value);
        } else {
            EXPECT_EQ(e.stringSetting->Read(), e.stringSetting->Default()) << e.stringSetting->value;
            names.insert(QString(e.stringSetting->section) + "/" + e.stringSetting->value);
        }
    }
    EXPECT_EQ(names.size(), static_cast<int>(settings::All().size()));
    EXPECT_EQ(settings::WindowWidth.Read(), 640);
    EXPECT_EQ(settings::ShowSelectCDROMOnStartup.Read(), 1);
    EXPECT_EQ(settings::CdRomHAN.Read(), 255);
}

TEST(SettingsStore, OnlyWritableIdsWrite)
{
    TempProfile profile;
    CSettingsStore store;
    store.WriteInt(SID_ENABLE_SPEED, 1);
    store.WriteInt(SID_MP3_BITRATE, 320);
    store.WriteInt(14, 5);
    store.WriteString(14, "x");
    store.WriteString(SID_FILENAME_MODE, "x");
    EXPECT_EQ(store.ReadInt(SID_ENABLE_SPEED), 0);
    EXPECT_EQ(store.ReadInt(SID_MP3_BITRATE), 128);
    EXPECT_FALSE(QFile::exists(CProfile::ProfilePath()) &&
                 QSettings(CProfile::ProfilePath(), QSettings::IniFormat).allKeys().size() > 0);

    store.WriteInt(SID_SECTORS_PER_READ, 13);
    store.WriteInt(SID_FILENAME_MODE, 2);
    store.WriteString(SID_STRING2, "Dave");
    EXPECT_EQ(store.ReadInt(SID_SECTORS_PER_READ), 13);
    EXPECT_EQ(store.ReadInt(SID_FILENAME_MODE), 2);
    EXPECT_EQ(store.ReadString(SID_STRING2), "Dave");
}

TEST(SettingsStore, DriveSectionIsNestedGroup)
{
    TempProfile profile;
    EXPECT_EQ(DriveSection(0, 0, 1), "CD-ROM\\000001");
    EXPECT_EQ(DriveSection(1, 3, 0), "CD-ROM\\010300");
    settings::DriveCDRType.Write(DriveSection(0, 0, 1), 7);
    QSettings raw(CProfile::ProfilePath(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("CD-ROM/000001/CDRType").toInt(), 7);
    EXPECT_EQ(settings::DriveCDRType.Read(DriveSection(0, 0, 1)), 7);
    EXPECT_EQ(settings::DriveCDRType.Read(DriveSection(0, 0, 2)), 2);
}

TEST(SettingsStore, NonNumericValueReadsDefaultAndStoresAreNotCached)
{
    TempProfile profile;
    {
        QSettings raw(CProfile::ProfilePath(), QSettings::IniFormat);
        raw.setValue("Read/SectorsPerRead", "many");
        raw.setValue("File/MP3Bitrate", "");
        raw.sync();
    }
    CSettingsStore a, b;
    EXPECT_EQ(a.ReadInt(SID_SECTORS_PER_READ), 27);
    EXPECT_EQ(a.ReadInt(SID_MP3_BITRATE), 128);
    a.WriteInt(SID_SECTORS_PER_READ, 9);
    EXPECT_EQ(b.ReadInt(SID_SECTORS_PER_READ), 9);
    b.WriteString(SID_DEFAULT_SAVE_NAME, "Disc");
    EXPECT_EQ(a.ReadString(SID_DEFAULT_SAVE_NAME), "Disc");
}

TEST(SettingsStore, IntegersRoundTripAsUnsigned32)
{
    TempProfile profile;
    AppProfile().WriteProfileInt("Read", "SpecialRecord", -1);
    EXPECT_EQ(AppProfile().GetProfileInt("Read", "SpecialRecord", 0), -1);
    AppProfile().WriteProfileInt("Read", "SpecialRecord", 1);
    EXPECT_EQ(settings::SpecialRecord.Read(), 1);
}

} // namespace

namespace {

TEST(SettingsStore, HandEditedTextWithCommasIsKept)
{
    TempProfile profile;
    QFile f(CProfile::ProfilePath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Filename]\nString1=Live, Remastered\n");
    f.close();
    EXPECT_EQ(CSettingsStore().ReadString(SID_STRING1), "Live, Remastered");
}

// Each TempProfile is a folder of its own: the profile, the CD player
// database and the drive configuration all move with it, and nothing of one
// test is seen by the next.
TEST(TempProfile, EveryTestGetsItsOwnConfiguration)
{
    QString first;
    {
        TempProfile profile;
        first = platform::ConfigDir();
        EXPECT_EQ(first, profile.Path() + "/BRELLWICK/");
        EXPECT_TRUE(CProfile::ProfilePath().startsWith(profile.Path()));
        EXPECT_TRUE(platform::CdPlayerIniPath().startsWith(profile.Path()));
        EXPECT_TRUE(platform::VirtualDrivesIniPath().startsWith(profile.Path()));
        CSettingsStore().WriteString(SID_STRING3, "from the first test");
    }
    const QString outside = platform::ConfigDir();
    EXPECT_NE(outside, first);
    // Outside a TempProfile: the test program's own temporary home.
    EXPECT_TRUE(outside.startsWith(QDir::tempPath())) << outside.toStdString();
    EXPECT_TRUE(QDir::homePath().startsWith(QDir::tempPath()));
    {
        TempProfile profile;
        EXPECT_NE(platform::ConfigDir(), first);
        EXPECT_EQ(CSettingsStore().ReadString(SID_STRING3), "42");
    }
}

} // namespace

namespace {

// The settings as documented for users, written out once more by hand, so a
// wrong name or default in the table shows here.
struct Row {
    const char* section;
    const char* value;
    const char* def; // nullptr: the Music folder
};
const Row kDocumentedSettings[] = {
    {"File", "DefaultSavePath", nullptr}, {"File", "SafetyRequestWAVExist", "1"},
    {"File", "SafetyRequestMP3Exist", "1"}, {"File", "SaveMode", "0"}, {"File", "MP3Bitrate", "128"},
    {"Filename", "FilenameMode", "0"}, {"Filename", "DefaultSaveName", "KALVO"},
    {"Filename", "CompiledSaveName1", "%0%n"}, {"Filename", "String1", "BRELLWICK"},
    {"Filename", "String2", "HAL"}, {"Filename", "String3", "42"},
    {"Read", "SectorsPerRead", "27"}, {"Read", "EnableRetryRead", "1"}, {"Read", "EnableSpeed", "0"},
    {"Read", "ReadingSpeed", "255"}, {"Read", "StartDrive", "0"}, {"Read", "WaitToRecord", "3"},
    {"Read", "DeleteNullSamplesStart", "1"}, {"Read", "DeleteNullSamplesEnd", "1"},
    {"Read", "DeleteNullSamplesThreshold", "0"}, {"Read", "GetMCN", "0"}, {"Read", "SavedStart", "0"},
    {"Read", "SavedEnd", "0"},
    {"Play", "FirstFrame", "750"}, {"Play", "LastFrame", "750"}, {"Play", "Loop", "0"},
    {"Play", "AddWholeCDAsTrack", "0"},
    {"View", "ShowSelectCDROMOnStartup", "1"}, {"View", "ShowTraceWindow", "1"},
    {"View", "EnableToolTip", "1"},
    {"Window", "left", "0"}, {"Window", "top", "0"}, {"Window", "width", "640"}, {"Window", "height", "480"},
    {"CD-ROM", "HAN", "255"}, {"CD-ROM", "TargetN", "255"}, {"CD-ROM", "LUN", "255"},
    {"CD-ROM", "VendorID", ""}, {"CD-ROM", "ProductID", ""}, {"CD-ROM", "ProductVer", ""},
    {"File", "WriteLogAndCue", "1"},
    {"Read", "ReadMethod", "0"},
    {"File", "FlacLevel", "5"}, {"File", "WriteReplayGain", "1"}, {"File", "EncoderThreads", "0"},
};

TEST(SettingsTable, EveryDocumentedRowWithItsDefault)
{
    TempProfile profile;
    QStringList documented;
    for (const Row& row : kDocumentedSettings) {
        const QString name = QString(row.section) + "/" + row.value;
        documented << name;
        const settings::Entry* found = nullptr;
        for (const auto& e : settings::All()) {
            const char* section = e.intSetting ? e.intSetting->section : e.stringSetting->section;
            const char* value = e.intSetting ? e.intSetting->value : e.stringSetting->value;
            if (QString(section) + "/" + value == name)
                found = &e;
        }
        ASSERT_NE(found, nullptr) << name.toStdString();
        const QString read = found->intSetting ? QString::number(found->intSetting->Read()) : found->stringSetting->Read();
        EXPECT_EQ(read, row.def ? QString(row.def) : platform::MusicDir()) << name.toStdString();
    }
    for (const auto& e : settings::All()) {
        const QString name = e.intSetting ? QString(e.intSetting->section) + "/" + e.intSetting->value
                                          : QString(e.stringSetting->section) + "/" + e.stringSetting->value;
        EXPECT_TRUE(documented.contains(name)) << "not documented: " << name.toStdString();
    }

    const QString drive = DriveSection(2, 1, 0);
    EXPECT_EQ(settings::DriveCDRTypeAutoDetect.Read(drive), 1);
    EXPECT_EQ(settings::DriveCDRType.Read(drive), 2);
    EXPECT_EQ(settings::DriveModeType.Read(drive), 0);
    EXPECT_EQ(settings::DriveChangeSS.Read(drive), 0);
    EXPECT_EQ(settings::DriveReadOffset.Read(drive), 0);
    EXPECT_EQ(settings::DriveVendorID.ReadText(drive), "");
    EXPECT_EQ(settings::DriveProductID.ReadText(drive), "");
    EXPECT_EQ(settings::DriveProductVer.ReadText(drive), "");
}

} // namespace
