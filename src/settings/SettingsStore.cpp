#include "settings/SettingsStore.h"

#include "settings/Profile.h"
#include "settings/SettingsTable.h"

namespace {

struct StringRow {
    int id;
    const StringSetting* setting;
    bool writable;
};

struct IntRow {
    int id;
    const IntSetting* setting;
    bool writable;
};

const StringRow kStringRows[] = {
    {SID_DEFAULT_SAVE_NAME, &settings::DefaultSaveName, true},
    {SID_COMPILED_SAVE_NAME, &settings::CompiledSaveName1, true},
    {SID_STRING1, &settings::String1, true},
    {SID_STRING2, &settings::String2, true},
    {SID_STRING3, &settings::String3, true},
    {SID_DEFAULT_SAVE_PATH, &settings::DefaultSavePath, true},
};

const IntRow kIntRows[] = {
    {SID_FILENAME_MODE, &settings::FilenameMode, true},
    {SID_SAVED_START, &settings::SavedStart, true},
    {SID_SAVED_END, &settings::SavedEnd, true},
    {SID_START_DRIVE, &settings::StartDrive, true},
    {SID_ENABLE_SPEED, &settings::EnableSpeed, false},
    {SID_READING_SPEED, &settings::ReadingSpeed, false},
    {SID_SECTORS_PER_READ, &settings::SectorsPerRead, true},
    {SID_SAFETY_WAV, &settings::SafetyRequestWAVExist, false},
    {SID_SAFETY_MP3, &settings::SafetyRequestMP3Exist, false},
    {SID_MP3_BITRATE, &settings::MP3Bitrate, false},
};

template <typename Row, size_t N>
const Row* Find(const Row (&rows)[N], int id)
{
    for (const Row& r : rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

CSettingsStore::CSettingsStore(CProfile* app) : m_app(app) {}

QString CSettingsStore::ReadString(int id) const
{
    const StringRow* row = Find(kStringRows, id);
    return row ? row->setting->Read(m_app ? *m_app : AppProfile()) : QString();
}

void CSettingsStore::WriteString(int id, const QString& text)
{
    const StringRow* row = Find(kStringRows, id);
    if (row && row->writable)
        row->setting->Write(m_app ? *m_app : AppProfile(), text);
}

int CSettingsStore::ReadInt(int id) const
{
    const IntRow* row = Find(kIntRows, id);
    return row ? row->setting->Read(m_app ? *m_app : AppProfile()) : 0;
}

void CSettingsStore::WriteInt(int id, int value)
{
    const IntRow* row = Find(kIntRows, id);
    if (row && row->writable)
        row->setting->Write(m_app ? *m_app : AppProfile(), value);
}
