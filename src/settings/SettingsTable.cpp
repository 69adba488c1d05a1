#include "settings/SettingsTable.h"

#include "platform/Paths.h"
#include "settings/Profile.h"

int IntSetting::Read() const { return Read(AppProfile()); }
int IntSetting::Read(const CProfile& p) const { return p.GetProfileInt(section, value, def); }
void IntSetting::Write(int v) const { Write(AppProfile(), v); }
void IntSetting::Write(CProfile& p, int v) const { p.WriteProfileInt(section, value, v); }

QString StringSetting::Default() const
{
    return def ? QString::fromUtf8(def) : platform::MusicDir();
}
QString StringSetting::Read() const { return Read(AppProfile()); }
QString StringSetting::Read(const CProfile& p) const { return p.GetProfileString(section, value, Default()); }
void StringSetting::Write(const QString& v) const { Write(AppProfile(), v); }
void StringSetting::Write(CProfile& p, const QString& v) const { p.WriteProfileString(section, value, v); }

int DriveIntSetting::Read(const QString& section) const { return AppProfile().GetProfileInt(section, value, def); }
void DriveIntSetting::Write(const QString& section, int v) const { AppProfile().WriteProfileInt(section, value, v); }

QString DriveStringSetting::ReadText(const QString& section) const { return AppProfile().GetProfileString(section, value, QString()); }
void DriveStringSetting::Write(const QString& section, const QString& v) const { AppProfile().WriteProfileString(section, value, v); }

QString DriveSection(int ha, int target, int lun)
{
    return QString::asprintf("CD-ROM\\%02i%02i%02i", ha, target, lun);
}

namespace settings {

const std::vector<Entry>& All()
{
    static const std::vector<Entry> all = {
        {nullptr, &DefaultSavePath}, {&SafetyRequestWAVExist, nullptr}, {&SafetyRequestMP3Exist, nullptr},
        {&SaveMode, nullptr}, {&MP3Bitrate, nullptr}, {&FilenameMode, nullptr},
        {nullptr, &DefaultSaveName}, {nullptr, &CompiledSaveName1}, {nullptr, &String1},
        {nullptr, &String2}, {nullptr, &String3}, {&SectorsPerRead, nullptr},
        {&EnableRetryRead, nullptr}, {&EnableSpeed, nullptr}, {&ReadingSpeed, nullptr},
        {&StartDrive, nullptr}, {&WaitToRecord, nullptr}, {&DeleteNullSamplesStart, nullptr},
        {&DeleteNullSamplesEnd, nullptr}, {&DeleteNullSamplesThreshold, nullptr}, {&GetMCN, nullptr},
        {&SavedStart, nullptr}, {&SavedEnd, nullptr}, {&FirstFrame, nullptr},
        {&LastFrame, nullptr}, {&Loop, nullptr}, {&AddWholeCDAsTrack, nullptr},
        {&ShowSelectCDROMOnStartup, nullptr}, {&ShowTraceWindow, nullptr}, {&EnableToolTip, nullptr},
        {&WindowLeft, nullptr}, {&WindowTop, nullptr}, {&WindowWidth, nullptr},
        {&WindowHeight, nullptr}, {&CdRomHAN, nullptr}, {&CdRomTargetN, nullptr},
        {&CdRomLUN, nullptr}, {nullptr, &CdRomVendorID}, {nullptr, &CdRomProductID},
        {nullptr, &CdRomProductVer}, {&WriteLogAndCue, nullptr},
        {&ReadMethod, nullptr},
        {&FlacLevel, nullptr}, {&WriteReplayGain, nullptr}, {&EncoderThreads, nullptr},
    };
    return all;
}

} // namespace settings
