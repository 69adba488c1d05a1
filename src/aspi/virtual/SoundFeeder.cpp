// The thread that sends a virtual drive's play to its audio sink.
#include "aspi/virtual/SoundFeeder.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace aspi {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(20);   // real time, whatever the clock
constexpr uint32_t kChunkBlocks = 75;
}

CSoundFeeder::CSoundFeeder(Source source) : m_Source(std::move(source)), m_Thread(&CSoundFeeder::Run, this) {}

CSoundFeeder::~CSoundFeeder() { Stop(); }

void CSoundFeeder::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Asked;
    }
    m_Cv.notify_all();
}

void CSoundFeeder::Settle()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    const uint64_t target = ++m_Asked;
    m_Cv.notify_all();
    m_Cv.wait(lock, [&] { return m_Done >= target || !m_Running; });
}

void CSoundFeeder::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Cv.notify_all();
    if (m_Thread.joinable())
        m_Thread.join();
}

void CSoundFeeder::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Stop) {
        const uint64_t pass = m_Asked;
        lock.unlock();
        const bool active = Pass();
        lock.lock();
        m_Done = pass;
        m_Cv.notify_all();
        auto asked = [&] { return m_Stop || m_Asked != pass; };
        if (active)
            m_Cv.wait_for(lock, kPollInterval, asked);
        else
            m_Cv.wait(lock, asked);
    }
    lock.unlock();
    CloseSink(false);
    lock.lock();
    m_Running = false;
    m_Cv.notify_all();
}

bool CSoundFeeder::Pass()
{
    const CPlayProgress p = m_Source();
    if (p.m_Session != m_Session) {
        CloseSink(false);
        m_Session = p.m_Session;
        m_Fed = p.m_From;
        m_Silent = false;
    }
    if (p.m_Session == 0)
        return false;
    if (m_Fed < p.m_Until && (p.m_Disc || p.m_Read))
        Feed(p);
    switch (p.m_State) {
    case CPlayProgress::State::Playing:
    case CPlayProgress::State::Paused:
        return true;
    case CPlayProgress::State::Ended:
        CloseSink(true);
        return false;
    default:
        CloseSink(false);
        return false;
    }
}

void CSoundFeeder::Feed(const CPlayProgress& p)
{
    const uint32_t until = p.m_Until;
    while (m_Fed < until) {
        if (!m_Sink && !m_Silent) {
            std::string why;
            m_Sink = OpenAudioSink(&why);
            if (!m_Sink) {
                m_Silent = true;
                ReportNoSound(why);
            }
        }
        if (m_Silent) {
            m_Fed = until;
            return;
        }
        const uint32_t n = std::min(until - m_Fed, kChunkBlocks);
        m_Buffer.resize(static_cast<size_t>(n) * kBlockBytes);
        const bool read = p.m_Disc ? p.m_Disc->ReadBlocks(m_Fed, n, m_Buffer.data()) : p.m_Read(m_Fed, n, m_Buffer.data());
        if (!read)
            std::memset(m_Buffer.data(), 0, m_Buffer.size());   // an unreadable block plays as silence
        if (m_Sink->Write(m_Buffer.data(), m_Buffer.size()) != 0) {
            m_Sink.reset();
            m_Silent = true;
            ReportNoSound("the sound server went away");
        }
        m_Fed += n;
    }
}

void CSoundFeeder::CloseSink(bool drain)
{
    if (!m_Sink)
        return;
    if (drain)
        m_Sink->Drain();
    else
        m_Sink->Discard();
    m_Sink.reset();
}

} // namespace aspi
