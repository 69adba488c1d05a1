#pragma once
// Small accessor by numeric setting id, used by naming, options and recording.
// Holds the application's profile and owns nothing.
#include <QString>

class CProfile;

enum SettingId {
    SID_DEFAULT_SAVE_NAME = 1,
    SID_FILENAME_MODE = 2,
    SID_COMPILED_SAVE_NAME = 3,
    SID_STRING1 = 4,
    SID_STRING2 = 5,
    SID_STRING3 = 6,
    SID_SAVED_START = 7,
    SID_SAVED_END = 8,
    SID_START_DRIVE = 9,
    SID_DEFAULT_SAVE_PATH = 10,
    SID_ENABLE_SPEED = 11,
    SID_READING_SPEED = 12,
    SID_SECTORS_PER_READ = 13,
    SID_SAFETY_WAV = 16,
    SID_SAFETY_MP3 = 17,
    SID_MP3_BITRATE = 18,
};

class CSettingsStore {
public:
    explicit CSettingsStore(CProfile* app = nullptr); // nullptr: the application's profile

    QString ReadString(int id) const;
    void WriteString(int id, const QString& text);
    int ReadInt(int id) const;
    void WriteInt(int id, int value);

private:
    CProfile* m_app;
};
