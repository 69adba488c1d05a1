#include "app/OptionsCommand.h"

#include <QDialog>

#include "output/Mp3Encoder.h"
#include "settings/Profile.h"
#include "settings/Property.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"

int OnOptions(CKalvoView& view)
{
    CProfile& p = AppProfile();
    CProperty sheet(QStringLiteral("Options"), &view);
    CMp3Encoder encoder;   // only to learn whether the encoder library loads

    // The view's flag, not the profile's: it is what the next recording uses.
    sheet.m_PageRead.m_Retry = view.m_RetryRead;
    if (sheet.DoModal() != QDialog::Accepted)
        return QDialog::Rejected;

    CSettingsStore& store = sheet.m_Settings;
    const CPropPageSave& save = sheet.m_PageSave;
    QString path = save.m_strPath;
    if (!path.isEmpty() && !path.endsWith('/'))
        path += '/';
    store.WriteString(SID_DEFAULT_SAVE_PATH, path);
    settings::SafetyRequestWAVExist.Write(p, save.m_SafetyWav);
    settings::SafetyRequestMP3Exist.Write(p, save.m_SafetyMp3);
    settings::WriteLogAndCue.Write(p, save.m_WriteLog);
    settings::FlacLevel.Write(p, save.m_FlacLevel);
    settings::WriteReplayGain.Write(p, save.m_ReplayGain);

    int mode = save.m_SaveMode;
    // The MP3 modes need the encoder layer; WAV and FLAC do not.
    if (settings::SaveModeTakesBitrate(mode) && !encoder.LoadEncoder(true))
        mode = 0;
    settings::SaveMode.Write(p, mode);

    bool numeric = false;
    int bitrate = save.m_strBitrate.trimmed().toInt(&numeric);
    if (!numeric || bitrate <= 0)
        bitrate = 128;
    settings::MP3Bitrate.Write(p, bitrate);

    const CPropPageFilename& name = sheet.m_PageFilename;
    store.WriteString(SID_DEFAULT_SAVE_NAME, name.m_strDefaultName);
    store.WriteString(SID_STRING1, name.m_strString1);
    store.WriteString(SID_STRING2, name.m_strString2);
    store.WriteString(SID_STRING3, name.m_strString3);
    store.WriteInt(SID_FILENAME_MODE, name.m_Mode);

    const CPropPagePlay& play = sheet.m_PagePlay;
    settings::FirstFrame.Write(p, play.m_FirstBlocks);
    settings::LastFrame.Write(p, play.m_LastBlocks);
    settings::AddWholeCDAsTrack.Write(p, play.m_WholeCD);

    const CPropPageRead& read = sheet.m_PageRead;
    store.WriteInt(SID_SECTORS_PER_READ, read.m_BlocksPerRead);
    view.m_RetryRead = read.m_Retry;
    settings::SectorsPerRead.Write(p, read.m_BlocksPerRead);
    settings::EnableRetryRead.Write(p, read.m_Retry);
    store.WriteInt(SID_START_DRIVE, read.m_StartDrive);
    settings::WaitToRecord.Write(p, read.m_WaitSeconds);
    settings::DeleteNullSamplesStart.Write(p, read.m_DeleteStart);
    settings::DeleteNullSamplesEnd.Write(p, read.m_DeleteEnd);
    settings::DeleteNullSamplesThreshold.Write(p, read.m_Threshold);
    settings::EnableSpeed.Write(p, read.m_SetSpeed);
    settings::ReadingSpeed.Write(p, read.m_Speed);
    settings::GetMCN.Write(p, read.m_ReadMCN);
    settings::ReadMethod.Write(p, read.m_ReadMethod);
    if (!read.m_OffsetSection.isEmpty())
        settings::DriveReadOffset.Write(read.m_OffsetSection, read.m_ReadOffset);

    view.LoadPlaySettings();
    return QDialog::Accepted;
}
