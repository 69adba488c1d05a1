// The audio sink factory in use, and the one-time note when there is no sound.
#include "aspi/virtual/AudioSink.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace aspi {

namespace {
std::mutex g_factoryMutex;
AudioSinkFactory g_factory;
std::atomic<bool> g_noSoundReported{false};
}

void SetAudioSinkFactory(AudioSinkFactory factory)
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    g_factory = std::move(factory);
}

std::unique_ptr<IAudioSink> OpenAudioSink(std::string* error)
{
    AudioSinkFactory factory;
    {
        std::lock_guard<std::mutex> lock(g_factoryMutex);
        factory = g_factory;
    }
    return factory ? factory(error) : OpenPulseSink(error);
}

void ReportNoSound(const std::string& why)
{
    if (!g_noSoundReported.exchange(true))
        std::fprintf(stderr, "libwnaspi32: the drives play without sound: %s\n", why.c_str());
}

void ResetNoSoundReport() { g_noSoundReported = false; }

} // namespace aspi
