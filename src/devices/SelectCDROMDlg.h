#pragma once
// The Select CD-ROM dialog (103): scans the bus, shows every device and the
// CD-ROMs, preselects the drive chosen last time, lets the user choose drive
// and read mode and try them, and on OK hands the choice to the document,
// the profile, the Device menu and the status bar.
#include <QDialog>
#include <array>

#include "devices/BusScan.h"
#include "scsi/ReadModes.h"

class CFrameServices;
class CKalvoDoc;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

class CSelectCDROMDlg : public QDialog, public CBusTables {
    Q_OBJECT
public:
    // view: the main form (its Read TOC button is enabled on OK); doc gives
    // the binding, the device state and the frame.
    CSelectCDROMDlg(CKalvoDoc* doc, QWidget* view, QWidget* parent = nullptr);

    // Initialises (scan included) and runs the dialog. IDOK, IDCANCEL, or -1
    // at once when the pass-through layer is not ready. The OK handler may
    // end the dialog before it is shown (stored drive at start-up).
    int DoModal();
    // The initialisation alone, for DoModal and tests; false when it ended
    // the dialog.
    bool OnInitDialog();
    bool Ended() const { return m_Ended; }
    int EndCode() const { return m_EndCode; }

    int32_t m_bDeviceChanged = 0;
    std::array<ReadModeInfo, 8> m_ReadModes{};
    uint8_t m_CDROMFound = 0;
    uint8_t m_SelectedCDROM = 0;
    int32_t m_ReadModeRadio = 0;   // 0 Automatically, 1 Manually

    // Operations and handlers.
    void SetAutoDetect(int flag);
    void UpdateData(bool save);
    void OnSelchangeListCdrom();
    void OnDblclkListCdrom();
    void OnSelchangeComboReadMode();
    void OnRadioReadMode();
    void OnButtonTestRecord();
    void OnButtonFindOffset();
    void OnOK();
    void OnCancel();

    void reject() override { OnCancel(); }

private:
    void BuildControls();
    void EndDialog(int code);
    void SelectReadModeEntry();    // the list 1152 entry of the selected record's mode
    const ReadModeInfo& ChosenReadMode() const;
    CdRomDevice& Selected() { return m_CdRoms[m_SelectedCDROM]; }

    CFrameServices* m_pMainFrame = nullptr;
    QWidget* m_pView = nullptr;
    CKalvoDoc* m_pDoc = nullptr;
    bool m_Ended = false;
    int m_EndCode = 0;

    QTreeWidget* m_Tree = nullptr;
    QListWidget* m_List = nullptr;
    QComboBox* m_ReadModeList = nullptr;
    QRadioButton* m_Auto = nullptr;
    QRadioButton* m_Manual = nullptr;
    QPushButton* m_OK = nullptr;
    QPushButton* m_Cancel = nullptr;
    QPushButton* m_TestRecord = nullptr;
    QPushButton* m_FindOffset = nullptr;
};

// The dialog as the frame runs it at start-up and from the Device menu:
// made anew over parent, DoModal's result.
int RunSelectCDROMDialog(CKalvoDoc& doc, QWidget* view, QWidget* parent);
