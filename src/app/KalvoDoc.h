#pragma once
// The document: the binding of the pass-through layer, the device table and
// the selected drive, and the program's version text. Created once at
// start-up; its destructor frees the layer.
#include <QString>
#include <cstdint>

#include "scsi/AspiBinding.h"
#include "scsi/CdRomDevice.h"

class CFrameServices;

inline constexpr int kDeviceTableSize = 20;
inline constexpr int kQuickSelectCount = 5;

class CKalvoDoc {
public:
    CKalvoDoc();
    ~CKalvoDoc();
    CKalvoDoc(const CKalvoDoc&) = delete;
    CKalvoDoc& operator=(const CKalvoDoc&) = delete;

    AspiBinding m_Aspi;
    int32_t m_FirstSelection = 1;
    int32_t m_CDROMPresent = 0;
    uint8_t m_SelectedIndex = 0;
    CdRomDevice m_SelectedDevice = NoDevice();
    CdRomDevice m_DeviceTable[kDeviceTableSize];
    QString m_strVersion;

    // The frame that shows the title and the status bar (may be null).
    CFrameServices* m_pFrame = nullptr;

    // Empty text: "KALVO <version>"; any other text is used as it is.
    void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_strTitle; }

    // Quick-select commands 32782 to 32786. OnCmdMsg handles the command
    // (true when the id is one of them); OnUpdateCmdUI gives its check mark.
    bool OnCmdMsg(int id);
    bool OnUpdateCmdUI(int id, bool* checked, bool* enabled) const;

    // "%s %s (%i, %i, %i, %s)": vendor, product, HA, target, LUN, read mode.
    static QString DeviceStatusText(const CdRomDevice& device);
    // The record of "no drive chosen yet".
    static CdRomDevice NoDevice();

private:
    QString m_strTitle;
};
