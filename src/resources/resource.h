#pragma once
// Numeric ids of the resource script: dialogs, menu commands, controls,
// strings and icons. Every control carries its id in the dynamic property
// "ctrlId"; GetDlgItem() finds it by that number.

// Framework ids
constexpr int IDC_STATIC = -1;
constexpr int IDOK_BUTTON = 1;
constexpr int AFX_IDS_APP_TITLE = 57344;    // "KALVO"
constexpr int AFX_IDS_IDLEMESSAGE = 57345;  // "May I serve you"
constexpr int ID_APP_EXIT = 57665;
constexpr int ID_HELP = 57670;              // F1
constexpr int ID_INDICATOR_CAPS = 59137;
constexpr int ID_INDICATOR_NUM = 59138;
constexpr int ID_VIEW_STATUS_BAR = 59393;   // also the status bar's control id
constexpr int AFX_IDW_STATUS_BAR = 59393;

// Document template: menu, accelerators, icon, document string
constexpr int IDR_MAINFRAME = 120;

// Dialogs
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_KALVO_FORM = 101;

// Row icons of the table-of-contents list
constexpr int IDI_DATA_TRACK = 130;
constexpr int IDI_AUDIO_TRACK = 132;
constexpr int IDI_WHOLE_CD = 139;

// Menu commands
constexpr int ID_DEVICE_RESET = 32780;
constexpr int ID_DEVICE_SELECT_CDROM = 32781;
constexpr int ID_DEVICE_CDROM1 = 32782;     // ... 32786, one per drive found
constexpr int ID_DEVICE_CDROM_LAST = 32786;
constexpr int ID_FILE_LOAD_MEDIUM = 32787;
constexpr int ID_FILE_EJECT_MEDIUM = 32788;
constexpr int ID_FILE_CONVERT_WAV_MP3 = 32789;
constexpr int ID_APP_ABOUT = 32791;
constexpr int ID_VIEW_TOOLTIPS = 32793;
constexpr int ID_VIEW_SELECT_CDROM_ON_STARTUP = 32794;
constexpr int ID_VIEW_TRACE_WINDOW = 32795;
constexpr int ID_OPTIONS = 32796;
constexpr int ID_VIEW_CLEAN_TRACE = 32799;
constexpr int ID_HELP_CONTENTS = 32800;
constexpr int ID_FILE_VERIFY_RIP = 32801;
constexpr int ID_FILE_OPEN_DISC_IMAGE = 32802;

// Controls of the main form (dialog 101)
constexpr int IDC_LIST_TOC = 1030;
constexpr int IDC_BUTTON_READ_TOC = 1031;
constexpr int IDC_BUTTON_SELECT_ALL = 1032;
constexpr int IDC_BUTTON_EDIT_CD_INFO = 1033;
constexpr int IDC_BUTTON_RECORD = 1035;
constexpr int IDC_BUTTON_PREV = 1036;
constexpr int IDC_BUTTON_PLAY = 1037;
constexpr int IDC_BUTTON_NEXT = 1038;
constexpr int IDC_BUTTON_STOP_PAUSE = 1039;
constexpr int IDC_BUTTON_PLAY_START = 1041;
constexpr int IDC_BUTTON_PLAY_END = 1042;
constexpr int IDC_BUTTON_SET_START = 1043;
constexpr int IDC_BUTTON_SET_END = 1044;
constexpr int IDC_BUTTON_RESET_SELECTION = 1045;
constexpr int IDC_EDIT_START_MIN = 1050;
constexpr int IDC_EDIT_START_SEC = 1051;
constexpr int IDC_EDIT_START_FRAME = 1052;
constexpr int IDC_EDIT_START_BLOCK = 1053;
constexpr int IDC_EDIT_END_MIN = 1054;
constexpr int IDC_EDIT_END_SEC = 1055;
constexpr int IDC_EDIT_END_FRAME = 1056;
constexpr int IDC_EDIT_END_BLOCK = 1057;
constexpr int IDC_SPIN_START_MIN = 1058;
constexpr int IDC_SPIN_START_SEC = 1059;
constexpr int IDC_SPIN_START_FRAME = 1060;
constexpr int IDC_SPIN_END_MIN = 1061;
constexpr int IDC_SPIN_START_BLOCK = 1062;
constexpr int IDC_SPIN_END_SEC = 1063;
constexpr int IDC_SPIN_END_FRAME = 1064;
constexpr int IDC_SPIN_END_BLOCK = 1065;
constexpr int IDC_SLIDER_FIRST_BLOCKS = 1068;
constexpr int IDC_SLIDER_LAST_BLOCKS = 1069;
constexpr int IDC_CHECK_LOOP = 1072;
constexpr int IDC_STATIC_TIME = 1073;
constexpr int IDC_STATIC_BLOCK = 1074;
constexpr int IDC_TRACE_WINDOW = 1075;
constexpr int IDC_SLIDER_POSITION = 1076;
constexpr int IDC_STATIC_TRACK_INDEX = 1078;
constexpr int IDC_STATIC_GRADUATION = 1079;
constexpr int IDC_STATIC_NEW_POSITION = 1080;
constexpr int IDC_GROUP_TOC = 1090;
constexpr int IDC_GROUP_RECORD_SELECTION = 1091;
constexpr int IDC_STATIC_SEL_LENGTH = 1170;
constexpr int IDC_STATIC_SEL_SIZE = 1172;
constexpr int IDC_BUTTON_SAVE = 1226;
constexpr int IDC_BUTTON_LOAD = 1227;
constexpr int IDC_CHECK_SPECIAL_RECORD = 1244;
