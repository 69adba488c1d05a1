#pragma once
// Where a playing virtual drive's sound goes. A real drive plays through its
// own audio output; a virtual one hands the played blocks (44100 Hz, 16-bit
// stereo, little-endian: the image's own bytes) to a sink. By default the
// sink is the desktop's sound server; tests install a factory of their own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace aspi {

class IAudioSink {
public:
    virtual ~IAudioSink() = default;
    // Queues played audio. 0, or -1 when the sink is gone (nothing more is sent).
    virtual int Write(const uint8_t* data, size_t bytes) = 0;
    virtual void Drain() = 0;     // the play reached its end: let what was written finish
    virtual void Discard() = 0;   // the play was stopped: drop what has not been heard yet
};

// Opens a sink for one play, or returns nullptr with the reason in *error.
using AudioSinkFactory = std::function<std::unique_ptr<IAudioSink>(std::string* error)>;

// The sound server through libpulse-simple.so.0, loaded at run time through
// the platform's library loader; nullptr when the library or the server is
// missing.
std::unique_ptr<IAudioSink> OpenPulseSink(std::string* error);

// The factory in use; nullptr restores OpenPulseSink.
void SetAudioSinkFactory(AudioSinkFactory factory);
std::unique_ptr<IAudioSink> OpenAudioSink(std::string* error);

// Says once per process, on stderr, that the drives play without
// sound and why. ResetNoSoundReport lets a test see it again.
void ReportNoSound(const std::string& why);
void ResetNoSoundReport();

class ScopedAudioSinkFactory {
public:
    explicit ScopedAudioSinkFactory(AudioSinkFactory factory) { SetAudioSinkFactory(std::move(factory)); }
    ~ScopedAudioSinkFactory() { SetAudioSinkFactory(nullptr); }
    ScopedAudioSinkFactory(const ScopedAudioSinkFactory&) = delete;
    ScopedAudioSinkFactory& operator=(const ScopedAudioSinkFactory&) = delete;
};

} // namespace aspi
