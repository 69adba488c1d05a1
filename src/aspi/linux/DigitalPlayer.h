#pragma once
// Digital playback of a real drive: most drives today have no audio cable,
// so their own PLAY is silent. The player takes PLAY AUDIO, PAUSE/RESUME,
// STOP PLAY/SCAN and READ SUB-CHANNEL (current position) off the drive and
// answers them as the drive would, with the position from the playback
// clock (75 blocks a second on the platform clock; the drive's own position
// again once the play has ended and said so), while the sound feeder
// reads the blocks played with READ CD and hands them to the sound server.
// A read, an eject or a reset of the program's ends the play, as on a drive.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "aspi/Layer.h"
#include "aspi/virtual/SoundFeeder.h"

namespace aspi {

class CDigitalPlayer {
public:
    // Sends one command to the drive and waits for it (data in m_Data).
    using Transfer = std::function<CResult(const std::vector<uint8_t>& cdb, uint32_t dataIn)>;
    explicit CDigitalPlayer(Transfer transfer);
    ~CDigitalPlayer();
    CDigitalPlayer(const CDigitalPlayer&) = delete;
    CDigitalPlayer& operator=(const CDigitalPlayer&) = delete;

    // The player's answer to a command it takes over; false: the drive gets
    // it (the play may have ended because of it).
    bool Handle(const uint8_t* cdb, uint8_t cdbLength, uint32_t dataIn, CResult* result);
    void Reset();   // a bus device reset ends the play
    // The command that reads the audio: BEh READ CD, D8h or D4h (others:
    // BEh); earlyRelative: the relative address 150 blocks early, as the
    // ATAPI drives the program corrects for report it.
    void SetReadCommand(uint8_t opcode, bool earlyRelative);
    void SettleSound();   // tests: the sink has all blocks played so far

private:
    enum class State { Idle, Playing, Paused, Completed };
    struct Track {
        uint8_t m_Number, m_Control;
        uint32_t m_Start;
    };
    CResult Play(int64_t start, int64_t end);
    CResult PauseResume(bool resume);
    CResult Position(bool msf, uint32_t allocation);
    void Update();        // the position by the clock (lock held)
    void Stop();          // (lock held)
    bool ReadToc();       // the tracks, from the drive (lock held)
    CPlayProgress Progress();
    bool ReadAudio(uint32_t lba, uint32_t count, uint8_t* out);

    Transfer m_Transfer;
    std::mutex m_Mutex;
    State m_State = State::Idle;
    bool m_EndReported = false;   // the end was said: the drive's position again
    uint32_t m_From = 0;        // position at m_Tick
    uint32_t m_Tick = 0;
    uint32_t m_End = 0;         // first block not played
    uint32_t m_Position = 0;
    uint32_t m_PlayStart = 0;
    uint64_t m_Session = 0;
    uint8_t m_ReadCommand = 0xBE;
    bool m_EarlyRelative = false;
    std::vector<Track> m_Tracks;   // and the lead-out last
    std::unique_ptr<CSoundFeeder> m_Feeder;   // made at the first play
};

} // namespace aspi
