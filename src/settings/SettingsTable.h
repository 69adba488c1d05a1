#pragma once
// Every setting of the profile, named once with its section, value name, type
// and default. Code reads and writes settings through these entries, so no
// default is written twice.
#include <QString>
#include <vector>

class CProfile;

struct IntSetting {
    const char* section;
    const char* value;
    int def;

    int Read() const;                 // the profile's value or def
    int Read(const CProfile& p) const;
    void Write(int v) const;
    void Write(CProfile& p, int v) const;
};

struct StringSetting {
    const char* section;
    const char* value;
    const char* def;                  // nullptr: computed (DefaultSavePath)

    QString Default() const;
    QString Read() const;
    QString Read(const CProfile& p) const;
    void Write(const QString& v) const;
    void Write(CProfile& p, const QString& v) const;
};

// A value of a drive's own section ("CD-ROM\%02i%02i%02i").
struct DriveIntSetting {
    const char* value;
    int def;
    int Read(const QString& section) const;
    void Write(const QString& section, int v) const;
};

struct DriveStringSetting {
    const char* value;
    QString ReadText(const QString& section) const;
    void Write(const QString& section, const QString& v) const;
};

// "CD-ROM\%02i%02i%02i" for host adapter, target and LUN.
QString DriveSection(int ha, int target, int lun);

namespace settings {

// File
inline constexpr StringSetting DefaultSavePath{"File", "DefaultSavePath", nullptr};
inline constexpr IntSetting SafetyRequestWAVExist{"File", "SafetyRequestWAVExist", 1};
inline constexpr IntSetting SafetyRequestMP3Exist{"File", "SafetyRequestMP3Exist", 1};
inline constexpr IntSetting SaveMode{"File", "SaveMode", 0};
inline constexpr int kSaveModeFlac = 4;   // the last save mode; 0-3 WAV and MP3
// the save modes that take an MP3 bit rate
inline constexpr bool SaveModeTakesBitrate(int mode) { return mode >= 1 && mode <= 3; }
inline constexpr IntSetting MP3Bitrate{"File", "MP3Bitrate", 128};
// a recording of several tracks leaves a rip log and a cue sheet beside its files
inline constexpr IntSetting WriteLogAndCue{"File", "WriteLogAndCue", 1};
// FLAC compression level 0-8; ReplayGain tags in MP3 and FLAC files; the
// encoders' worker threads of a recording of several tracks (0: one per core)
inline constexpr IntSetting FlacLevel{"File", "FlacLevel", 5};
inline constexpr IntSetting WriteReplayGain{"File", "WriteReplayGain", 1};
inline constexpr IntSetting EncoderThreads{"File", "EncoderThreads", 0};
// Filename
inline constexpr IntSetting FilenameMode{"Filename", "FilenameMode", 0};
inline constexpr StringSetting DefaultSaveName{"Filename", "DefaultSaveName", "KALVO"};
inline constexpr StringSetting CompiledSaveName1{"Filename", "CompiledSaveName1", "%0%n"};
inline constexpr StringSetting String1{"Filename", "String1", "BRELLWICK"};
inline constexpr StringSetting String2{"Filename", "String2", "HAL"};
inline constexpr StringSetting String3{"Filename", "String3", "42"};
// Read
inline constexpr IntSetting SectorsPerRead{"Read", "SectorsPerRead", 27};
inline constexpr IntSetting EnableRetryRead{"Read", "EnableRetryRead", 1};
inline constexpr IntSetting EnableSpeed{"Read", "EnableSpeed", 0};
inline constexpr IntSetting ReadingSpeed{"Read", "ReadingSpeed", 255};
inline constexpr IntSetting StartDrive{"Read", "StartDrive", 0};
inline constexpr IntSetting WaitToRecord{"Read", "WaitToRecord", 3};
inline constexpr IntSetting DeleteNullSamplesStart{"Read", "DeleteNullSamplesStart", 1};
inline constexpr IntSetting DeleteNullSamplesEnd{"Read", "DeleteNullSamplesEnd", 1};
inline constexpr IntSetting DeleteNullSamplesThreshold{"Read", "DeleteNullSamplesThreshold", 0};
inline constexpr IntSetting GetMCN{"Read", "GetMCN", 0};
inline constexpr IntSetting SavedStart{"Read", "SavedStart", 0};
inline constexpr IntSetting SavedEnd{"Read", "SavedEnd", 0};
inline constexpr IntSetting SpecialRecord{"Read", "SpecialRecord", 0}; // written only; nothing reads it
// 0 burst, 1 secure, 2 test and copy (extraction/ReadMethod.h)
inline constexpr IntSetting ReadMethod{"Read", "ReadMethod", 0};
// Play
inline constexpr IntSetting FirstFrame{"Play", "FirstFrame", 750};
inline constexpr IntSetting LastFrame{"Play", "LastFrame", 750};
inline constexpr IntSetting Loop{"Play", "Loop", 0};
inline constexpr IntSetting AddWholeCDAsTrack{"Play", "AddWholeCDAsTrack", 0};
// View
inline constexpr IntSetting ShowSelectCDROMOnStartup{"View", "ShowSelectCDROMOnStartup", 1};
inline constexpr IntSetting ShowTraceWindow{"View", "ShowTraceWindow", 1};
inline constexpr IntSetting EnableToolTip{"View", "EnableToolTip", 1};
// Window
inline constexpr IntSetting WindowLeft{"Window", "left", 0};
inline constexpr IntSetting WindowTop{"Window", "top", 0};
inline constexpr IntSetting WindowWidth{"Window", "width", 640};
inline constexpr IntSetting WindowHeight{"Window", "height", 480};
// Lookup: the AccurateRip database and MusicBrainz over the network
inline constexpr IntSetting LookupEnabled{"Lookup", "Enabled", 1};
inline constexpr StringSetting AccurateRipUrl{"Lookup", "AccurateRipUrl", "http://www.accuraterip.com/accuraterip"};
inline constexpr StringSetting MusicBrainzUrl{"Lookup", "MusicBrainzUrl", "https://musicbrainz.org"};
// CD-ROM: the last selected drive
inline constexpr IntSetting CdRomHAN{"CD-ROM", "HAN", 255};
inline constexpr IntSetting CdRomTargetN{"CD-ROM", "TargetN", 255};
inline constexpr IntSetting CdRomLUN{"CD-ROM", "LUN", 255};
inline constexpr StringSetting CdRomVendorID{"CD-ROM", "VendorID", ""};
inline constexpr StringSetting CdRomProductID{"CD-ROM", "ProductID", ""};
inline constexpr StringSetting CdRomProductVer{"CD-ROM", "ProductVer", ""};
// Per drive
inline constexpr DriveStringSetting DriveVendorID{"VendorID"};
inline constexpr DriveStringSetting DriveProductID{"ProductID"};
inline constexpr DriveStringSetting DriveProductVer{"ProductVer"};
inline constexpr DriveIntSetting DriveCDRTypeAutoDetect{"CDRTypeAutoDetect", 1};
inline constexpr DriveIntSetting DriveCDRType{"CDRType", 2};
inline constexpr DriveIntSetting DriveModeType{"ModeType", 0};
inline constexpr DriveIntSetting DriveChangeSS{"ChangeSS", 0};
// the drive's read offset in samples (extraction/ReadOffset.h), at most this far either way
inline constexpr DriveIntSetting DriveReadOffset{"ReadOffset", 0};
inline constexpr int kMaxDriveReadOffset = 5880;
// 1: a real drive plays by reading the audio and sending it to the sound
// server (drives without an audio cable are silent otherwise); 0: through
// the drive's own audio output.
inline constexpr DriveIntSetting DriveDigitalPlayback{"DigitalPlayback", 1};

// Every fixed-section setting, for listing and tests.
struct Entry {
    const IntSetting* intSetting;
    const StringSetting* stringSetting;
};
const std::vector<Entry>& All();

} // namespace settings
