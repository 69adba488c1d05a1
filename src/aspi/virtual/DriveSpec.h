#pragma once
// What a virtual drive is (its personality) and how it fails (its faults).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace aspi {

// ---- What a drive is ----------------------------------------------------

struct CPersonality {
    std::string m_Vendor = "KALVO";            // INQUIRY texts, padded with blanks
    std::string m_Product = "VIRTUAL CD-ROM";
    std::string m_Revision = "1.0";
    uint8_t m_AnsiVersion = 0;                 // INQUIRY byte 2; 0 = ATAPI/MMC
    uint8_t m_InquiryFlags = 0;                // INQUIRY byte 7
    // Read commands the drive accepts; others answer 05/20/00.
    bool m_ReadD4 = false;                     // NEC
    bool m_ReadD8 = false;                     // SONY and friends
    bool m_Read10 = true;                      // READ(10) (audio after MODE SELECT 2352)
    bool m_ReadBE = true;                      // READ CD
    bool m_ByteSwap = false;                   // READ(10) audio big-endian (PHILIPS)
    uint8_t m_AudioDensity = 0x00;             // density READ(10) audio needs (TOSHIBA: 82h)
    uint8_t m_DataDensity = 0x00;              // density after power-on and reset
    // Page 2Ah (capabilities); m_HasCapabilities false: page 2Ah answers 05/24/00.
    bool m_HasCapabilities = true;
    bool m_CdrRead = true;                     // byte 2 bit 0
    bool m_CddaCommands = true;                // byte 5 bit 0
    bool m_StreamAccurate = true;              // byte 5 bit 1
    uint16_t m_MaxSpeedKBs = 5648;             // bytes 8-9 (32x)
    // READ SUB-CHANNEL reports the track-relative address 150 frames early.
    bool m_AtapiQuirk = false;
};

// "MMC" (the default above), "ATAPI" (no CD-DA in page 2Ah, relative-address
// quirk), "SONY" (D8h), "NEC" (D4h), "TOSHIBA" (READ(10) with density 82h),
// "PHILIPS" (READ(10) byte-swapped), "PHILIPS2" (D8h, CDD3610), "YAMAHA"
// (D8h). Names compare case-insensitively; an unknown name gives the MMC
// drive and *known = false.
CPersonality PersonalityPreset(const std::string& name, bool* known = nullptr);

struct CReadError {
    uint32_t m_First = 0;          // block range, inclusive
    uint32_t m_Last = 0;
    uint8_t m_Key = 0x03, m_Asc = 0x11, m_Ascq = 0x05;
    int m_Attempts = 0;            // fail the first N reads touching the range; 0 = always
};

// Blocks [m_First, m_Last] whose reads flip random bits: each sample is hit
// with probability m_Rate, afresh on every read.
struct CDamage {
    uint32_t m_First = 0;
    uint32_t m_Last = 0;
    double m_Rate = 0;
};

// Blocks [m_First, m_Last] that always read the same wrong data.
struct CBlockRange {
    uint32_t m_First = 0;
    uint32_t m_Last = 0;
};

// C2 error pointers of READ CD (and page 2Ah's claim of them).
enum class C2Pointers : uint8_t { Absent = 0, Honest = 1, NeverSet = 2 };

struct CFaults {
    std::vector<CReadError> m_ReadErrors;
    uint32_t m_BecomingReadyMs = 0;    // 02/04/01 for this long after a load
    bool m_NoMedium = false;           // the tray holds no disc (a load finds none)
    std::vector<uint8_t> m_NeverComplete;   // opcodes whose requests never complete
    bool m_NeverCompleteAll = false;   // every request never completes
    double m_SpeedLimit = 0;           // reads at most this many times 75 blocks/s; 0 = no limit
    // How the audio reads go wrong (ReadFaults.h).
    int32_t m_ReadOffset = 0;          // a read of block L gives the samples from L*588+N on
    bool m_Overread = false;           // reads reach into the lead-in and the lead-out
    uint32_t m_Cache = 0;              // blocks kept and answered again from the cache
    std::vector<CDamage> m_Damage;
    std::vector<CBlockRange> m_Scratch;
    C2Pointers m_C2 = C2Pointers::Absent;

    bool AudioFaults() const
    {
        return m_ReadOffset != 0 || m_Overread || m_Cache > 0 || !m_Damage.empty() || !m_Scratch.empty()
            || m_C2 != C2Pointers::Absent;
    }
};

// Largest drive offset (samples) the virtual drive and the settings take: ten blocks.
constexpr int32_t kMaxReadOffset = 5880;
// Blocks before LBA 0 and after the lead-out an overreading drive reaches.
constexpr uint32_t kOverreadBlocks = 150;

} // namespace aspi
