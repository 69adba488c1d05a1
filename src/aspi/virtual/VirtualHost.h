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
// A drive (virtual/VirtualDrive.h) can be changed while requests run:
// Eject / Load / Insert(disc), SetFaults, SetPersonality, and
// HoldCompletions(true) keeps finished requests from being written until
// HoldCompletions(false) (to abort one that is under way). CommandCount,
// LastCdb, Density, BlockLength and ReadSpeed tell what it was sent.
// Drives built here are silent; SetSound(true) sends their plays to the
// audio sink (virtual/AudioSink.h), which a test replaces with its own.
//
// Aborting (aspi.h): SC_ABORT_SRB with SRB_ToAbort = the block; after it
// returns nothing is written into that block or its buffer and its event is
// not signalled. A request the faults say never completes stays SS_PENDING.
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
#include "aspi/virtual/DriveSpec.h"
#include "aspi/virtual/VirtualDrive.h"

namespace aspi {

class CDiscImage;      // virtual/DiscImage.h: tracks, lead-out, sector data
class ILinuxSystem;    // linux/LinuxSystem.h: sysfs and ioctl, replaceable
using DiscPtr = std::shared_ptr<const CDiscImage>;

// ---- Disc images --------------------------------------------------------

// The built-in demo disc: four short audio tracks of synthetic music, each
// with silence before and after the music; track 3 has a one-second INDEX 00
// pregap. withDataTrack adds a data track after the session gap (an
// enhanced CD). Deterministic, generated in memory.
DiscPtr MakeDemoDisc(bool withDataTrack = false);

// audioTracks audio tracks of blocksPerTrack blocks each (a steady tone, a
// different pitch per track, starting at LBA 0). dataBlocks > 0 adds a data
// track of that many blocks last, 11400 blocks after the audio's end, as an
// enhanced CD lays it out. The blocks are made as they are read, so any
// length costs a few kilobytes. Returns nullptr for a disc no real one could
// be (see GeneratedDiscProblem).
DiscPtr MakeGeneratedDisc(int audioTracks, uint32_t blocksPerTrack, uint32_t dataBlocks = 0);
// Why such a generated disc cannot be made, for a message ("has 100 tracks;
// a disc holds at most 99", "lasts 151 minutes; a disc holds at most 90":
// at most 99 tracks and a lead-out at 90 minutes, the session gap before a
// data track counted), or empty when it can.
std::string GeneratedDiscProblem(int64_t audioTracks, uint64_t blocksPerTrack, uint64_t dataBlocks = 0);

// A .cue sheet with its .bin files (BINARY, or WAVE: 44.1 kHz 16-bit stereo; AUDIO and MODE1/2352 tracks;
// INDEX 00/01; PREGAP; FLAGS; ISRC; CATALOG). nullptr on failure, with a
// message naming the file and line in *error.
DiscPtr LoadCueSheet(const std::string& cuePath, std::string* error);

// Writes the disc as cuePath plus one .bin beside it (same name, ".bin").
// Returns 0, or -1 with a message in *error.
int WriteCueSheet(const CDiscImage& disc, const std::string& cuePath, std::string* error);

// ---- A configuration for the layer ---------------------------------------

class CHostAdapter;    // Layer.h

class CVirtualHost {
public:
    CVirtualHost();                    // adapter 0: "VIRTUAL", no drives yet
    ~CVirtualHost();

    // Another adapter of virtual drives with the given identifier (such as
    // "ahci"), so a test sees several host adapters. maxTargets,
    // alignmentMask and maxTransfer are what its inquiry reports in
    // HA_Unique (drives still sit on targets 0-7). Returns its number.
    int AddAdapter(const std::string& identifier, uint8_t maxTargets = 8, uint16_t alignmentMask = 0,
                   uint32_t maxTransfer = 0x10000);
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
uint32_t GetDeviceNode(uint8_t ha, uint8_t target, uint8_t lun, char* buf, uint32_t size);
uint32_t GetDeviceImage(uint8_t ha, uint8_t target, uint8_t lun, char* buf, uint32_t size);
uint32_t LoadDiscImage(uint8_t ha, uint8_t target, uint8_t lun, const char* path, char* error, uint32_t size);

} // namespace aspi
