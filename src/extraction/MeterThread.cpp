#include "extraction/MeterThread.h"

#include "extraction/EncoderPool.h"

namespace extraction {

CMeterThread::CMeterThread(output::CLoudnessMeter& meter) : m_meter(meter), m_thread([this] { Run(); }) {}

CMeterThread::~CMeterThread()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [this] { return !m_busy; });
        m_stop = true;
    }
    m_cv.notify_all();
    m_thread.join();
}

void CMeterThread::Begin(const void* pcm, size_t bytes)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pcm = pcm;
        m_bytes = bytes;
        m_busy = true;
    }
    m_cv.notify_all();
}

void CMeterThread::End()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cv.wait(lock, [this] { return !m_busy; });
}

void CMeterThread::Run()
{
    LowerToEncoderPriority();
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_cv.wait(lock, [this] { return m_busy || m_stop; });
        if (!m_busy)
            return;
        lock.unlock();
        m_meter.Add(m_pcm, m_bytes);
        lock.lock();
        m_busy = false;
        m_cv.notify_all();
    }
}

} // namespace extraction
