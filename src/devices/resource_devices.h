#pragma once
// Resource ids of the Select CD-ROM dialog and the scanning window.

constexpr int IDD_SELECT_CDROM = 103;
constexpr int IDD_SCAN = 110;

constexpr int IDC_CDROM_LIST = 1150;       // list box "Select CD-ROM drive"
constexpr int IDC_DEVICE_TREE = 1151;      // tree "SCSI-Devices"
constexpr int IDC_READMODE_LIST = 1152;    // drop-down list of read modes
constexpr int IDC_READMODE_AUTO = 1153;    // "Automatically"
constexpr int IDC_READMODE_MANUAL = 1154;  // "Manually"
constexpr int IDC_SCAN_STATUS = 1159;
constexpr int IDC_TEST_RECORD = 1246;      // "Test Record"
constexpr int IDC_FIND_OFFSET = 1247;      // "Find Offset": the read offset from the AccurateRip database
constexpr int IDC_SELECT_OK = 3;           // "&OK"
constexpr int IDC_SELECT_CANCEL = 2;
