#pragma once
// Options page "Read" (dialog 106): blocks per read command, retries, read
// speed, spinning up the drive before recording, silence trimming, the
// read method and the selected drive's read offset.
#include <QString>
#include <cstdint>

#include "settings/PropPage.h"

class CSpinButton;
class QCheckBox;
class QComboBox;
class QLineEdit;

struct ReadSpeedEntry {
    const char* text;
    int value;
};
// The entries of list 1124, in list order.
extern const ReadSpeedEntry kReadSpeeds[9];

class CPropPageRead : public CPropPage {
    Q_OBJECT
public:
    explicit CPropPageRead(QWidget* parent = nullptr);

    bool UpdateData(bool save) override;
    void OnInitDialog() override;
    void OnSetSpeed();
    void OnStartDrive();
    void OnSpeedChange();

    uint8_t m_BlocksPerRead = 27;
    int m_Retry = 1;
    int m_SetSpeed = 0;
    uint8_t m_Speed = 255;
    int m_StartDrive = 0;
    int m_WaitSeconds = 3;
    int m_DeleteStart = 1;
    int m_DeleteEnd = 1;
    int m_Threshold = 0;
    int m_ReadMCN = 0;
    int m_ReadMethod = 0;       // 0 burst, 1 secure, 2 test and copy
    int m_ReadOffset = 0;       // samples, of the drive in m_OffsetSection
    QString m_OffsetSection;    // the selected drive's group; empty: none selected

private:
    QLineEdit* m_editBlocks;
    CSpinButton* m_spinBlocks;
    QCheckBox* m_checkRetry;
    QCheckBox* m_checkSetSpeed;
    QComboBox* m_listSpeed;
    QCheckBox* m_checkStartDrive;
    QLineEdit* m_editWait;
    CSpinButton* m_spinWait;
    QCheckBox* m_checkDeleteStart;
    QCheckBox* m_checkDeleteEnd;
    QLineEdit* m_editThreshold;
    CSpinButton* m_spinThreshold;
    QCheckBox* m_checkMCN;
    QComboBox* m_listReadMethod;
    QLineEdit* m_editOffset;
};
