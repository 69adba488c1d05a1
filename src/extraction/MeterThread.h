#pragma once
// The loudness meter of one encoding on a thread of its own: each block is
// measured while the encoder compresses the same block, so that a track's
// encoding lasts as long as its encoder alone, not as the two together.
#include "output/ReplayGain.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

namespace extraction {

class CMeterThread {
public:
    explicit CMeterThread(output::CLoudnessMeter& meter);
    ~CMeterThread();   // waits for the block being measured
    CMeterThread(const CMeterThread&) = delete;
    CMeterThread& operator=(const CMeterThread&) = delete;

    // The meter takes the block on its thread; it must stay until End.
    void Begin(const void* pcm, size_t bytes);
    // Waits until the block is measured.
    void End();

private:
    void Run();

    output::CLoudnessMeter& m_meter;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    const void* m_pcm = nullptr;
    size_t m_bytes = 0;
    bool m_busy = false;
    bool m_stop = false;
    std::thread m_thread;   // last: starts once the rest is set
};

} // namespace extraction
