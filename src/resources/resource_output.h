#pragma once
// Control ids of the record progress dialog (102) and the MP3 progress
// dialog (111). The File menu command that converts a WAV file is
// ID_FILE_CONVERT_WAV_MP3 (32789) of resource.h.

// Dialog 102: record progress
constexpr int IDD_RECORD_PROGRESS = 102;
constexpr int IDC_REC_ABS_START = 1002;
constexpr int IDC_REC_ABS_END = 1003;
constexpr int IDC_REC_ABS_TOTAL = 1004;
constexpr int IDC_REC_TIME_START = 1005;
constexpr int IDC_REC_TIME_END = 1006;
constexpr int IDC_REC_TIME_SIZE = 1007;
constexpr int IDC_REC_PROGRESS = 1008;
constexpr int IDC_REC_PERCENT = 1009;
constexpr int IDC_REC_TARGET = 1010;
constexpr int IDC_REC_ABS_BLOCKS = 1011;
constexpr int IDC_REC_SIZE_KB = 1012;
constexpr int IDC_REC_REL_BLOCKS = 1013;
constexpr int IDC_REC_SPEED = 1014;
constexpr int IDC_REC_ABS_TIME = 1015;
constexpr int IDC_REC_ELAPSED = 1016;
constexpr int IDC_REC_REL_TIME = 1017;
constexpr int IDC_REC_TRANSFERRED = 1018;
constexpr int IDC_REC_STATUS = 1019;
constexpr int IDC_REC_CANCEL_ALL = 1020;
constexpr int IDC_REC_NOW_READING = 1220;
constexpr int IDC_REC_SIZE_GROUP = 1021;   // "Size of WAV-file" / "Size of MP3-file"
constexpr int IDC_REC_ENCODING = 1280;   // the encoders of the tracks read before

// Dialog 140: the encoders that work on once every track is read
constexpr int IDD_ENCODING_PROGRESS = 140;
constexpr int IDC_ENC_NOW_ENCODING = 1281;
constexpr int IDC_ENC_STATE = 1282;
constexpr int IDC_ENC_PROGRESS = 1283;
constexpr int IDC_ENC_PERCENT = 1284;

// Dialog 111: KALVO: Save MP3
constexpr int IDD_SAVE_MP3 = 111;
constexpr int IDC_MP3_PROGRESS = 1180;
constexpr int IDC_MP3_INPUT = 1181;
constexpr int IDC_MP3_OUTPUT = 1182;
constexpr int IDC_MP3_BITRATE = 1183;
constexpr int IDC_MP3_DONE = 1184;
constexpr int IDC_MP3_ELAPSED = 1185;

// Shared
constexpr int IDCANCEL_BUTTON = 2;
