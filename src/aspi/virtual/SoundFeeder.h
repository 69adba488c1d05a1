#pragma once
// Plays what a virtual drive plays (or a real drive's digital playback): a thread that follows the drive's play
// position (on the platform clock) and writes the blocks played so far to an
// audio sink, never past the play range. A pause stops the writes and a
// resume goes on from the same block; a stop (STOP PLAY, eject, reset, a
// read) drops what the sink still holds, the end of the play lets it finish.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "aspi/virtual/AudioSink.h"
#include "aspi/virtual/DiscImage.h"

namespace aspi {

// A drive's play as the feeder sees it.
struct CPlayProgress {
    enum class State { Idle, Playing, Paused, Ended };
    uint64_t m_Session = 0;     // counts the plays started; 0 = none yet
    uint32_t m_From = 0;        // first block of the play
    uint32_t m_Until = 0;       // first block not yet played
    State m_State = State::Idle;
    std::shared_ptr<const CDiscImage> m_Disc;
    // Where the blocks come from when there is no image (a real drive's
    // digital playback); false: the blocks could not be read.
    std::function<bool(uint32_t lba, uint32_t count, uint8_t* out)> m_Read;
};

class CSoundFeeder {
public:
    using Source = std::function<CPlayProgress()>;
    explicit CSoundFeeder(Source source);
    ~CSoundFeeder();
    CSoundFeeder(const CSoundFeeder&) = delete;
    CSoundFeeder& operator=(const CSoundFeeder&) = delete;

    void Wake();     // a play started: look now, and keep looking while it lasts
    void Settle();   // returns once the sink has everything played up to this call
    void Stop();     // ends the thread; the sink, if open, drops what it holds

private:
    void Run();
    bool Pass();     // true while a play is under way (playing or paused)
    void Feed(const CPlayProgress& p);
    void CloseSink(bool drain);

    Source m_Source;
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    uint64_t m_Asked = 0;       // passes asked for (Wake, Settle)
    uint64_t m_Done = 0;        // the value of m_Asked the last finished pass started with
    bool m_Stop = false;
    bool m_Running = true;

    // used by the thread only
    uint64_t m_Session = 0;
    uint32_t m_Fed = 0;         // first block not yet written
    bool m_Silent = false;      // this play has no sink
    std::unique_ptr<IAudioSink> m_Sink;
    std::vector<uint8_t> m_Buffer;

    std::thread m_Thread;       // last: starts once the members above are set
};

} // namespace aspi
