#pragma once
// Sense data of the last request, decoded, and the program's two error boxes.
#include <QString>
#include <cstdint>

struct SenseInfo {
    uint8_t ErrorCode = 0;   // sense byte 0 & 7Fh
    uint8_t SenseKey = 0;    // sense byte 2 & 0Fh
    uint8_t ASC = 0;         // sense byte 12
    uint8_t ASCQ = 0;        // sense byte 13
    uint8_t TargStat = 0;    // SRB_TargStat
    uint8_t HaStat = 0;      // SRB_HaStat: the host adapter's part in a failure
    QString KeyName;
    QString ASCText;         // empty when the table has no row
};

// Decodes raw sense bytes (at least 14) and the target status.
SenseInfo DecodeSenseBytes(const uint8_t* sense, uint8_t targStat);
// What a host adapter status means ("the drive did not answer within 5 s"
// for HASTAT_TIMEOUT), empty for HASTAT_OK.
QString HostStatusText(uint8_t haStat);
// The short text for the not-ready conditions, empty when none applies.
QString ShortNotReadyText(uint8_t asc, uint8_t ascq);
// Text of the ASPI error box: the short not-ready text when allowShort and one
// applies, otherwise header + the full description.
QString AspiErrorText(int status, const SenseInfo& sense, const QString& header, bool allowShort = true);
// "Modul: ..." header of the ASPI error box.
QString AspiErrorHeader(const QString& module, const QString& function, const QString& action);

extern const char* const kAspiErrorCaption;  // "KALVO detected an ASPI-error"
extern const char* const kErrorCaption;      // "KALVO detected an error"

// The generic error box (caption "KALVO detected an error", MB_OK); returns number.
int ReportError(const QString& module, const QString& function, const QString& action, int number);
