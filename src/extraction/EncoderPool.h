#pragma once
// The encoders of a recording of several tracks on worker threads: the
// reading thread hands each track's audio to the pool as it reads it and
// goes on with the next track while the workers encode. At most a bounded
// amount of audio waits in memory; past that bound a track's further audio
// waits in an unnamed temporary file in its folder (gone when closed, even
// after a crash), and only where no such file can be made does the reading
// wait for an encoder. A job that fails or is cancelled leaves no file.
#include "extraction/EncodeJob.h"
#include "extraction/TrackExtractor.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace extraction {

constexpr size_t kDefaultEncodeBound = 96u << 20;   // bytes of audio waiting

// One worker per core for stored 0 (or less), else the stored count (at most 64).
int EncoderWorkers(int stored);
// Lowers the calling thread's priority to that of an encoder: where the
// processor is short, the reading thread goes first, so that the drive is
// never kept waiting by the encoders it feeds.
void LowerToEncoderPriority();

class CEncoderPool {
public:
    // spill: audio past the bound may wait in a temporary file.
    explicit CEncoderPool(int workers, size_t boundBytes = kDefaultEncodeBound, bool spill = true);
    ~CEncoderPool();   // cancels what is left and waits for the workers
    CEncoderPool(const CEncoderPool&) = delete;
    CEncoderPool& operator=(const CEncoderPool&) = delete;

    int Workers() const { return static_cast<int>(m_Threads.size()); }

    // Takes an opened job; returns its id.
    int Add(std::unique_ptr<CEncodeJob> job);
    // A copy of one block of the job's audio. Waits while the bound is
    // reached, calling poll() every 50 ms: a nonzero answer ends the wait and
    // is returned. 1, or the job's encoder error once it has failed.
    int Push(int id, const void* data, size_t bytes, const std::function<int()>& poll);
    // The job's audio is complete; report: the reading's report, finished
    // when the encoding is.
    void EndInput(int id, const TrackReport& report);
    // Stops the job and removes its file (its result says kRecordCancel).
    void Cancel(int id);
    void CancelAll();

    struct Result {
        int Id = 0;
        int Status = 0;              // 1, an encoder error, or kRecordCancel
        TrackReport Report;          // Finished when Status is 1
        std::unique_ptr<CEncodeJob> Job;
    };
    // The jobs finished since the last call, in the order they were added.
    std::vector<Result> TakeFinished();
    // Waits up to ms for a job to finish; true when every job added has.
    bool Wait(int ms);

    struct Status {
        uint64_t Waiting = 0;        // bytes of audio in memory
        uint64_t Spilled = 0;        // bytes waiting in temporary files
        uint64_t Encoded = 0;        // bytes encoded by unfinished jobs
        uint64_t Expected = 0;       // bytes those jobs will encode (known when read)
        int Encoding = 0;            // jobs a worker holds
        int Unfinished = 0;
    };
    Status GetStatus() const;

private:
    struct Job {
        int Id = 0;
        std::condition_variable Ready;   // its worker's: a block, the end or a Cancel
        std::unique_ptr<CEncodeJob> Encoder;
        std::deque<std::vector<uint8_t>> Blocks;
        bool InputEnded = false;
        bool Cancelled = false;
        bool Taken = false;          // a worker holds it
        bool Done = false;
        int Failed = 0;              // the encoder's error
        uint64_t Pushed = 0;
        uint64_t Encoded = 0;
        // Audio past the bound, after every block in memory: [SpoolRead, SpoolWritten).
        int Spool = -1;
        uint64_t SpoolRead = 0;
        uint64_t SpoolWritten = 0;
        std::deque<size_t> Spooled;  // the sizes of its blocks
        TrackReport Report;
    };
    Job* Find(int id);
    void Work();
    void Complete(Job& job, int status);
    bool SpillBlock(Job& job, const void* data, size_t bytes);
    bool NextBlock(Job& job, std::vector<uint8_t>& block, std::unique_lock<std::mutex>& lock);
    void Drop(Job& job);

    const size_t m_Bound;
    const bool m_Spill;
    uint64_t m_Spilled = 0;
    static constexpr size_t kBlocksPerTurn = 16;
    mutable std::mutex m_Mutex;
    // Each waits for one thing, so that a block wakes one worker, not all.
    std::condition_variable m_JobAdded;   // idle workers
    std::condition_variable m_Space;      // a Push waiting for room
    std::condition_variable m_Finished;   // Wait
    std::list<Job> m_Jobs;
    uint64_t m_Waiting = 0;
    int m_NextId = 1;
    bool m_Stopping = false;
    std::vector<std::thread> m_Threads;
};

} // namespace extraction
