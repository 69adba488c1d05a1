#pragma once
// Options page "Save file" (dialog 104): default output folder with its
// folder browser, the two overwrite questions, the MP3 bit rate and the
// save mode.
#include "settings/PropPage.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

inline constexpr int kMaxSavePathChars = 150;

class CPropPageSave : public CPropPage {
    Q_OBJECT
public:
    explicit CPropPageSave(QWidget* parent = nullptr);

    bool UpdateData(bool save) override;
    void OnInitDialog() override;
    void OnBrowse();

    QString m_strPath;
    int m_SafetyWav = 1;
    int m_SafetyMp3 = 1;
    QString m_strBitrate;
    int m_SaveMode = 0;
    int m_WriteLog = 1;
    int m_FlacLevel = 5;
    int m_ReplayGain = 1;

private:
    // A folder typed here must exist and take files; the folder the sheet
    // opened with is kept as it is.
    bool CheckFolder(const QString& path);

    QString m_strOpenedPath;
    bool m_Browsing = false;
    QLineEdit* m_editPath;
    QPushButton* m_btnBrowse;
    QCheckBox* m_checkWav;
    QCheckBox* m_checkMp3;
    QCheckBox* m_checkLog;
    QComboBox* m_listBitrate;
    QComboBox* m_listFlacLevel;
    QCheckBox* m_checkReplayGain;
    QButtonGroup* m_groupMode;
};
