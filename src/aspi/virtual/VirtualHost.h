#pragma once
// Virtual drives built in memory, for tests and tools.
//
// The pass-through layer answers with a configuration of host adapters. By
// default that is the real drives (Linux SG_IO) followed by the host adapter
// "VIRTUAL" with the drives of ~/.config/BRELLWICK/virtual-drives.ini. A test
// builds its own configuration instead:
//
//     aspi::CVirtualHost host;                              // adapter 0 "VIRTUAL"
//     auto drive = host.AddDrive(aspi::MakeDemoDisc());     // target 0, LUN 0, MMC drive
//     auto nec = host.AddDrive(aspi::MakeGeneratedDisc(12, 750),
//                              aspi::PersonalityPreset("NEC"));    // target 1
//     aspi::CScopedConfiguration installed(host);           // the layer now answers with these
//     g_SendASPI32Command = aspi::SendCommand;              // route the program's requests here
//     ... run the program's drive commands ...
//     drive->Eject();                                       // change a drive's state at any time
//
// aspi::SendCommand and aspi::GetSupportInfo are the layer's two entry points
// (libwnaspi32.so exports them as SendASPI32Command / GetASPI32SupportInfo),
// linked statically from kalvo_aspi. Requests to virtual drives complete on a
// worker thread: SendCommand returns SS_PENDING and the request's event
// (SRB_PostProc, a platform::Event*) is signalled when SRB_Status is final.
// The drives run on platform::GetClock(): with a ManualClock the play
// position, the becoming-ready time and the speed limit move only with it
// (a speed-limited read sleeps on the clock, which advances a ManualClock).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "aspi/aspi.h"

namespace aspi {

class CDiscImage;      // virtual/DiscImage.h: tracks, lead-out, sector data
class CVirtualDrive;   // virtual/VirtualDrive.h
class ILinuxSystem;    // linux/LinuxSystem.h: sysfs and ioctl, replaceable
using DiscPtr = std::shared_ptr<const CDiscImage>;
using DrivePtr = std::shared_ptr<CVirtualDrive>;

// ---- Disc images --------------------------------------------------------

// The built-in demo disc: four short audio tracks of synthetic music, each
// with silence before and after the music; track 3 has a one-second INDEX 00
// pregap. withDataTrack adds a data track after the session gap (an
// enhanced CD). Deterministic, generated in memory.
DiscPtr MakeDemoDisc(bool withDataTrack = false);

// audioTracks audio tracks of blocksPerTrack blocks each (a steady tone, a
// different pitch per track, starting at LBA 0). dataBlocks > 0 adds a data
// track of that many blocks last, 11400 blocks after the audio's end, as an
// enhanced CD lays it out. Returns nullptr for 0 or more than 99 tracks.
DiscPtr MakeGeneratedDisc(int audioTracks, uint32_t blocksPerTrack, uint32_t dataBlocks = 0);

// A .cue sheet with its .bin files (BINARY; AUDIO and MODE1/2352 tracks;
// INDEX 00/01; PREGAP; FLAGS; ISRC; CATALOG). nullptr on failure, with a
// message naming the file and line in *error.
DiscPtr LoadCueSheet(const std::string& cuePath, std::string* error);

// Writes the disc as cuePath plus one .bin beside it (same name, ".bin").
// Returns 0, or -1 with a message in *error.
int WriteCueSheet(const CDiscImage& disc, const std::string& cuePath, std::string* error);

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

struct CFaults {
    std::vector<CReadError> m_ReadErrors;
    uint32_t m_BecomingReadyMs = 0;    // 02/04/01 for this long after a load
    bool m_NoMedium = false;           // the tray holds no disc (a load finds none)
    std::vector<uint8_t> m_NeverComplete;   // opcodes whose requests never complete
    bool m_NeverCompleteAll = false;   // every request never completes
    double m_SpeedLimit = 0;           // reads at most this many times 75 blocks/s; 0 = no limit
};

// ---- A configuration for the layer ---------------------------------------

class CHostAdapter;    // Layer.h

class CVirtualHost {
public:
    CVirtualHost();                    // adapter 0: "VIRTUAL", no drives yet
    ~CVirtualHost();

    // Another adapter of virtual drives with the given identifier (such as
    // "ahci"), so a test sees several host adapters. Returns its number.
    int AddAdapter(const std::string& identifier);
    // Real-drive adapters found through sys (a fake device tree in tests),
    // placed before the virtual ones as the default configuration does.
    void AddLinuxAdapters(std::shared_ptr<ILinuxSystem> sys);

    // A drive on adapter ha (numbered among the virtual adapters: 0 =
    // "VIRTUAL"), at target (-1: the next free one) and lun. disc may be
    // nullptr: an empty tray.
    DrivePtr AddDrive(DiscPtr disc, const CPersonality& personality = CPersonality(),
                      const CFaults& faults = CFaults(), int ha = 0, int target = -1, int lun = 0);

    // All host adapters in the layer's order (real first).
    std::vector<std::shared_ptr<CHostAdapter>> Adapters() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Makes host's adapters the layer's configuration; the destructor goes back
// to the default (read again from the system and the configuration file at
// the next call). Drives keep working while any DrivePtr is held.
class CScopedConfiguration {
public:
    explicit CScopedConfiguration(const CVirtualHost& host);
    ~CScopedConfiguration();
    CScopedConfiguration(const CScopedConfiguration&) = delete;
    CScopedConfiguration& operator=(const CScopedConfiguration&) = delete;
};

// The layer's entry points, for linking statically.
uint32_t GetSupportInfo();
uint32_t SendCommand(void* srb);

} // namespace aspi
