#pragma once
// One virtual CD-ROM drive: MMC and vendor commands over a disc image, with
// a personality and faults. Thread-safe: the layer executes commands (on
// the caller's thread or its worker) while a test changes the tray or the
// faults.
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "aspi/Layer.h"
#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/DriveSpec.h"
#include "aspi/virtual/ReadFaults.h"
#include "aspi/virtual/SoundFeeder.h"

namespace aspi {

using DiscPtr = std::shared_ptr<const CDiscImage>;

struct CCommand {
    uint8_t m_Cdb[16] = {};
    uint8_t m_CdbLen = 0;
    uint8_t m_Flags = 0;
    uint32_t m_BufLen = 0;
    std::vector<uint8_t> m_DataOut;   // parameter list of MODE SELECT
    // The caller's buffer (m_BufLen bytes), for a request completed on the
    // caller's thread: a read that takes no time may fill it directly.
    uint8_t* m_DirectIn = nullptr;
};

class CVirtualDrive {
public:
    CVirtualDrive(DiscPtr disc, const CPersonality& personality, const CFaults& faults);
    ~CVirtualDrive();
    CVirtualDrive(const CVirtualDrive&) = delete;
    CVirtualDrive& operator=(const CVirtualDrive&) = delete;

    CResult Execute(const CCommand& command);
    // Gives back the data buffer of a result whose bytes were handed over, for
    // the next read to fill (keeps a rip from allocating per request).
    void RecycleBuffer(std::vector<uint8_t> buffer);
    void Reset();                        // bus device reset: mode, speed and play back to power-on

    // Tray and disc, as a user would change them.
    void Eject();                        // tray open: 02/3A/00 until Load
    void Load();                         // tray closed; the disc (if any) becomes ready
    void Insert(DiscPtr disc);           // puts a disc into the tray and loads it
    bool TrayOpen() const;
    DiscPtr Disc() const;

    void SetFaults(const CFaults& faults);
    CFaults Faults() const;
    void SetPersonality(const CPersonality& personality);
    CPersonality Personality() const;

    // While held, finished requests wait before their results are written
    // (so a test can abort a request that is under way).
    void HoldCompletions(bool hold);
    bool Held();
    void WaitWhileHeld();

    unsigned CommandCount(uint8_t opcode) const;
    std::vector<uint8_t> LastCdb() const;
    uint8_t Density() const;
    uint32_t BlockLength() const;
    uint16_t ReadSpeed() const;          // kB/s, as SET CD SPEED left it

    // Sound: while the drive plays, the played audio goes to the audio sink
    // (AudioSink.h), the way a real drive plays through its audio output.
    // Drives built in memory are silent until SetSound(true).
    void SetSound(bool on);
    bool Sound() const;
    void SettleSound();                  // returns once the sink has the audio played so far

private:
    enum class Play { Idle, Playing, Paused, Completed, Error };
    using Handler = CResult (CVirtualDrive::*)(const CCommand&);
    struct Command {
        uint8_t m_Opcode;
        bool m_NeedsMedium;
        Handler m_Handler;
    };
    static const Command kCommands[];

    bool Accepts(uint8_t opcode) const;
    void LoadLocked();
    bool MediumPresent() const { return m_Disc && !m_Disc->m_Tracks.empty() && !m_TrayOpen && !m_Faults.m_NoMedium; }
    void UpdatePlay();
    uint32_t Position();
    uint8_t TakeAudioStatus();
    void StopPlay() { UpdatePlay(); if (m_Play != Play::Idle) m_Play = Play::Idle; }
    uint32_t SpeedDelay(uint32_t blocks);
    CPlayProgress PlayProgress();        // for the sound feeder

    enum class ReadKind { Audio, AudioSwapped, UserData, Raw };
    // c2Bytes: error pointers after each block (READ CD's error field)
    CResult Read(uint32_t lba, uint32_t count, ReadKind kind, uint32_t c2Bytes = 0);
    CResult ReadWithFaults(int64_t lba, uint32_t count, bool swapped, uint32_t c2Bytes);   // VirtualDriveFaults.cpp
    uint16_t CacheKBytes() const;                                            // page 2Ah's buffer size

    CResult TestUnitReady(const CCommand&);
    CResult Inquiry(const CCommand&);
    CResult ModeSelect(const CCommand&);
    CResult ModeSense(const CCommand&);
    CResult StartStopUnit(const CCommand&);
    CResult PreventAllow(const CCommand&);
    CResult ReadCapacity(const CCommand&);
    CResult Read10(const CCommand&);
    CResult ReadSubChannel(const CCommand&);
    CResult ReadToc(const CCommand&);
    CResult PlayAudioMsf(const CCommand&);
    CResult PauseResume(const CCommand&);
    CResult StopPlayScan(const CCommand&);
    CResult Seek10(const CCommand&);
    CResult SetCdSpeed(const CCommand&);
    CResult ReadCd(const CCommand&);
    CResult ReadNec(const CCommand&);
    CResult ReadCdda(const CCommand&);

    std::vector<uint8_t> Pages(uint8_t page, uint8_t control) const;

    mutable std::mutex m_Mutex;
    DiscPtr m_Disc;
    CPersonality m_Personality;
    CFaults m_Faults;
    std::vector<int> m_FaultHits;        // failed attempts per read-error range
    CReadFaults m_ReadFaults;            // offset, cache, damage, C2 of the audio reads
    bool m_TrayOpen = false;
    bool m_Becoming = false;
    uint32_t m_ReadyAt = 0;              // tick when a loaded disc is ready
    uint8_t m_Density = 0;
    uint32_t m_BlockLength = 2048;
    uint16_t m_Speed = 0xFFFF;
    double m_DelayCarry = 0;
    uint32_t m_BufLen = 0;               // of the request being executed
    uint8_t* m_Direct = nullptr;         // its buffer, when it may be filled directly
    std::vector<uint8_t> m_ReadBuffer;   // for the next read's data (RecycleBuffer)

    Play m_Play = Play::Idle;
    uint32_t m_PlayFrom = 0;             // position at m_PlayTick
    uint32_t m_PlayEnd = 0;              // first block not played
    uint32_t m_PlayTick = 0;
    uint32_t m_Position = 0;
    bool m_StatusReported = true;        // the end of the last play was reported once
    uint64_t m_PlaySession = 0;          // plays started
    uint32_t m_PlayStart = 0;            // first block of the current play
    uint32_t m_PlayedUntil = 0;          // first block of it not yet played
    bool m_Sound = false;
    std::shared_ptr<CSoundFeeder> m_Feeder;   // started by the first play with sound

    std::map<uint8_t, unsigned> m_Counts;
    std::vector<uint8_t> m_LastCdb;

    std::mutex m_HoldMutex;
    std::condition_variable m_HoldCv;
    bool m_Hold = false;
};

using DrivePtr = std::shared_ptr<CVirtualDrive>;

} // namespace aspi
