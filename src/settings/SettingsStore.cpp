#include "settings/SettingsStore.h"

#include "settings/Profile.h"
#include "settings/SettingsTable.h"

namespace {

// One id of the store: its setting and whether the store may write it.
template <typename Setting>
struct Row {
    int id;
    const Setting* setting;
    bool writable;
};

const Row<StringSetting> kStringRows[] = {
    {SID_DEFAULT_SAVE_NAME, &settings::DefaultSaveName, true},
    {SID_COMPILED_SAVE_NAME, &settings::CompiledSaveName1, true},
    {SID_STRING1, &settings::String1, true},
    {SID_STRING2, &settings::String2, true},
    {SID_STRING3, &settings::String3, true},
    {SID_DEFAULT_SAVE_PATH, &settings::DefaultSavePath, true},
};

const Row<IntSetting> kIntRows[] = {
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

template <typename Setting, size_t N>
const Row<Setting>* Find(const Row<Setting> (&rows)[N], int id)
{
    for (const Row<Setting>& r : rows)
        if (r.id == id)
            return &r;
    return nullptr;
}

} // namespace

CSettingsStore::CSettingsStore(CProfile* app) : m_app(app) {}

QString CSettingsStore::ReadString(int id) const
{
    const auto* row = Find(kStringRows, id);
    return row ? row->setting->Read(m_app ? *m_app : AppProfile()) : QString();
}

void CSettingsStore::WriteString(int id, const QString& text)
{
    const auto* row = Find(kStringRows, id);
    if (row && row->writable)
        row->setting->Write(m_app ? *m_app : AppProfile(), text);
}

int CSettingsStore::ReadInt(int id) const
{
    const auto* row = Find(kIntRows, id);
    return row ? row->setting->Read(m_app ? *m_app : AppProfile()) : 0;
}

void CSettingsStore::WriteInt(int id, int value)
{
    const auto* row = Find(kIntRows, id);
    if (row && row->writable)
        row->setting->Write(m_app ? *m_app : AppProfile(), value);
}
