#pragma once
// Resource ids of the Options sheet and its four pages.

constexpr int IDD_PROPPAGE_SAVE = 104;
constexpr int IDD_PROPPAGE_PLAY = 105;
constexpr int IDD_PROPPAGE_READ = 106;
constexpr int IDD_PROPPAGE_FILENAME = 137;

// Buttons of the sheet
constexpr int IDC_SHEET_OK = 1;
constexpr int IDC_SHEET_CANCEL = 2;
constexpr int ID_APPLY_NOW = 12321;

// Dialog 104: Save file
constexpr int IDC_SAVE_PATH = 1191;
constexpr int IDC_SAVE_BITRATE = 1192;
constexpr int IDC_SAVE_SAFETY_WAV = 1194;
constexpr int IDC_SAVE_SAFETY_MP3 = 1196;
constexpr int IDC_SAVE_BROWSE = 1199;
constexpr int IDC_SAVE_MODE_WAV = 1214;
constexpr int IDC_SAVE_MODE_MP3 = 1217;
constexpr int IDC_SAVE_MODE_WAV_MP3 = 1218;
constexpr int IDC_SAVE_MODE_WAV_MP3_DELETE = 1219;
constexpr int IDC_SAVE_WRITE_LOG = 1250;
constexpr int IDC_SAVE_MODE_FLAC = 1272;
constexpr int IDC_SAVE_FLAC_LEVEL = 1273;
constexpr int IDC_SAVE_REPLAYGAIN = 1274;

// Dialog 105: Play
constexpr int IDC_PLAY_FIRST_BLOCKS = 1066;
constexpr int IDC_PLAY_LAST_BLOCKS = 1067;
constexpr int IDC_PLAY_WHOLE_CD = 1225;

// Dialog 106: Read
constexpr int IDC_READ_BLOCKS = 1121;
constexpr int IDC_READ_BLOCKS_SPIN = 1122;
constexpr int IDC_READ_SET_SPEED = 1123;
constexpr int IDC_READ_SPEED = 1124;
constexpr int IDC_READ_RETRY = 1125;
constexpr int IDC_READ_DELETE_END = 1126;
constexpr int IDC_READ_DELETE_START = 1127;
constexpr int IDC_READ_THRESHOLD = 1128;
constexpr int IDC_READ_THRESHOLD_SPIN = 1129;
constexpr int IDC_READ_START_DRIVE = 1130;
constexpr int IDC_READ_WAIT = 1131;
constexpr int IDC_READ_WAIT_SPIN = 1132;
constexpr int IDC_READ_MCN = 1133;
constexpr int IDC_READ_METHOD = 1134;
constexpr int IDC_READ_OFFSET = 1135;

// Dialog 137: Filename
constexpr int IDC_NAME_COMPILE = 1236;
constexpr int IDC_NAME_MODE_TITLE = 1237;
constexpr int IDC_NAME_MODE_DEFAULT = 1238;
constexpr int IDC_NAME_MODE_COMPILED = 1239;
constexpr int IDC_NAME_STRING2 = 1240;
constexpr int IDC_NAME_STRING3 = 1241;
constexpr int IDC_NAME_DEFAULT = 1242;
constexpr int IDC_NAME_STRING1 = 1243;
