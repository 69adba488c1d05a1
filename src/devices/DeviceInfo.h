#pragma once
// What the bus scan keeps of each host adapter and each device that answered.
#include <QString>
#include <cstdint>

struct HostAdapterInfo {
    int32_t m_SCSIId = 0;
    char m_Manager[17] = {};      // trailing blanks and NULs removed
    char m_Identifier[17] = {};   // the same, upper case
    uint32_t m_MaxTransferLength = 0;
    uint8_t m_MaxTargets = 0;     // 8 or 16 once the adapter answered
    uint8_t m_ResidualByteCount = 0;
    int32_t m_AlignmentMask = 0;
    uint8_t m_Unique[16] = {};
};

struct DeviceInfo {
    uint8_t m_HA = 0;
    uint8_t m_Target = 0;
    uint8_t m_LUN = 0;
    uint8_t m_DeviceType = 0;     // 255 until SC_GET_DEV_TYPE answered
    char m_Vendor[9] = {};
    char m_Product[17] = {};
    char m_Revision[5] = {};
    char m_DriveLetter = 0;       // CD-ROMs only
    uint8_t m_AnsiVersion = 0;
    QString m_SCSIStandard;
    uint8_t m_RelativeAddressing = 0;
    uint8_t m_Transfer32Bit = 0;
    uint8_t m_Transfer16Bit = 0;
    uint8_t m_SyncTransfer = 0;
    uint8_t m_LinkedCommands = 0;
    uint8_t m_CommandQueuing = 0;
    uint8_t m_SoftReset = 0;
};

// Ends field[width] and clears trailing NULs and blanks of the field.
void TrimInquiryText(char* field, int width);

const char* DeviceTypeName(uint8_t type);
const char* ScsiStandardText(uint8_t ansiVersion);
