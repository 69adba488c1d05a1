#pragma once
// Read mode of a drive: the stored per-drive settings, or detection from
// vendor, product and the drive's capabilities page.
#include <QString>
#include <cstdint>

class AspiDevice;
struct CdRomDevice;

// One detection rule: the first rule whose patterns match sets the mode.
struct DetectionRule {
    const char* vendor;
    const char* product;   // "" matches any product
    uint8_t cdrType;
    uint8_t modeType;
    int32_t changeSS;
};
// The rules in the order they are tried.
const DetectionRule* DetectionRules(int* count);

// Compares the leading characters of vendor, product and revision with the
// patterns, ignoring case; an empty product or revision pattern matches.
int MatchDevice(const CdRomDevice& device, const QString& vendor, const QString& product, const QString& revision);

// Vendor and product rules only (mode, ModeType, ChangeSS; m_IsATAPI 0).
void ApplyDetectionRules(CdRomDevice& device);

// The last request of aspi failed with a unit attention (sense key 6: "medium
// may have changed" 28h, "reset" 29h, a tray opened and closed 3Ah): it
// tells of what happened before, and the command itself was not tried. Each
// is reported once, one per command (after a disc change QEMU's drives give
// 06/3A/00, then 06/28/00), so the scan asks again, a few times at most.
bool UnitAttention(const AspiDevice& aspi);
constexpr int kUnitAttentionRetries = 3;

// Vendor and product rules, then ATAPI for ANSI version 0, then MMC when the
// capabilities page reports CD-R read and CD-DA commands (asked again, up
// to three times, while the answer is a unit attention).
void DetectReadMode(CdRomDevice& device);

// The stored settings of the drive's own section, applied only when the
// stored identification equals the drive's. 1 applied, 0 not.
int LoadDeviceSettings(CdRomDevice& device);
