#pragma once
// The device record: everything the program knows of one drive. A value
// type; every drive command gets its own copy.
#include <QString>
#include <cstdint>

struct CdRomDevice {
    uint8_t m_HA = 0;
    uint8_t m_Target = 0;
    uint8_t m_LUN = 0;
    QString m_Section;          // "CD-ROM\%02i%02i%02i"
    QString m_VendorID;         // INQUIRY vendor, 8 characters as reported
    QString m_ProductID;        // 16 characters
    QString m_ProductVer;       // 4 characters
    uint8_t m_AnsiVersion = 0;  // INQUIRY byte 2 & 07h
    int32_t m_IsATAPI = 0;
    char m_DriveLetter = '?';
    uint8_t m_CDRType = 0;
    QString m_ReadModeName;
    uint8_t m_ModeType = 0;     // 1: MODE SENSE/SELECT(10)
    int32_t m_CDRTypeAutoDetect = 0;
    int32_t m_ChangeSS = 0;
    uint8_t m_OrgDensity = 0;
    uint16_t m_OrgSectorSize = 0;
};
