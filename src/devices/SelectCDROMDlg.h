#pragma once
// The Select CD-ROM dialog (103): scans the bus, shows every device and the
// CD-ROMs, preselects the drive chosen last time, lets the user choose drive
// and read mode and try them, stores the choice in the profile and on OK
// hands it to its caller (SelectCDROMChoice), who gives it to the document,
// the Device menu, the status bar and the view.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

#include "devices/BusScan.h"
#include "scsi/ReadModes.h"

class AspiBinding;
class QComboBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// What OK chose. Without a CD-ROM only found (0) and the empty menu
// entries mean anything.
struct SelectCDROMChoice {
    uint8_t found = 0;                 // a CD-ROM was found
    uint8_t selectedIndex = 0;         // into drives
    std::vector<CdRomDevice> drives;   // every CD-ROM found, with its read mode
    CdRomDevice selected;              // the chosen drive with its read mode
    QStringList menuEntries;           // the Device menu's drive entries
    CdRomDevice shown;                 // the status bar's drive: selected, with the mode's name chosen here
};

class CSelectCDROMDlg : public QDialog, public CBusTables {
    Q_OBJECT
public:
    // aspi: the bound pass-through layer (the dialog ends at once when it is
    // not ready); firstSelection: this is the start-up's selection, when a
    // stored drive may be taken without showing the dialog. OK gives the
    // choice to chosen.
    using ChosenHandler = std::function<void(const SelectCDROMChoice&)>;
    CSelectCDROMDlg(const AspiBinding* aspi, bool firstSelection, ChosenHandler chosen, QWidget* parent = nullptr);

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

    const AspiBinding* m_pAspi = nullptr;
    bool m_FirstSelection = false;
    ChosenHandler m_Chosen;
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
