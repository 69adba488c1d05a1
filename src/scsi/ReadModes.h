#pragma once
// The drive-specific audio read modes and what each of them sends.
#include <QString>
#include <array>
#include <cstdint>

enum class ReadCommand : uint8_t {
    ReadCD10,   // 28h
    ReadCDNEC,  // D4h
    ReadCDDA,   // D8h
    ReadCDMMC,  // BEh
};

struct ReadModeInfo {
    uint8_t Code;          // m_CDRType
    const char* Name;      // m_ReadModeName
    uint8_t ModeType;      // m_ModeType
    int32_t ChangeSS;      // m_ChangeSS
    ReadCommand Command;
    bool SwapBytes;        // big-endian samples, swapped after the read
};

// In the order the Select CD-ROM dialog lists them.
extern const std::array<ReadModeInfo, 8> kReadModes;

constexpr uint8_t kReadModeNEC = 1;
constexpr uint8_t kReadModeSONY = 2;
constexpr uint8_t kReadModeTOSHIBA = 3;
constexpr uint8_t kReadModePHILIPS = 4;
constexpr uint8_t kReadModeYAMAHA = 5;
constexpr uint8_t kReadModePHILIPS2 = 6;
constexpr uint8_t kReadModeATAPI = 17;
constexpr uint8_t kReadModeMMC = 18;

// The table row of a code, nullptr for codes not in the table.
const ReadModeInfo* FindReadMode(uint8_t code);
// The read command a code selects (codes 16 to 18 BEh, unknown codes D8h).
ReadCommand ReadCommandFor(uint8_t code);
bool SwapsBytes(uint8_t code);

// Page 2Ah, as far as read-mode detection needs it.
struct CapabilitiesInfo {
    int32_t Valid = 0;
    int32_t CDRRead = 0;
    int32_t CDDASupported = 0;
    int32_t CDDAAccurate = 0;
    uint16_t MaxSpeed = 0;      // kB/s
    uint16_t CurrentSpeed = 0;  // kB/s
    int32_t C2Pointers = 0;     // READ CD reports C2 error pointers
    uint16_t BufferKB = 0;      // the drive's buffer (its cache)
};

// SET CD SPEED value for a factor of single speed (255: maximum).
uint16_t SpeedKBps(int factor);
