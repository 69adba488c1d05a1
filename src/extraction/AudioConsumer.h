#pragma once
// What takes the proven audio of a recording from the read-method stage
// (ReadStage.h): the WAV writer, the MP3 encoder, the checksums. A consumer
// never reads the drive; the stage never knows a file format.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

namespace extraction {

class IAudioConsumer {
public:
    virtual ~IAudioConsumer() = default;
    // The next audio of the range, in disc order, in pieces of any size.
    // 0 to go on, else the recording's result code (kRecordError, ...) that stops it.
    virtual int Consume(const uint8_t* data, size_t bytes) = 0;
};

// A consumer made of a function.
class CAudioConsumerFn : public IAudioConsumer {
public:
    explicit CAudioConsumerFn(std::function<int(const uint8_t*, size_t)> fn) : m_Fn(std::move(fn)) {}
    int Consume(const uint8_t* data, size_t bytes) override { return m_Fn(data, bytes); }

private:
    std::function<int(const uint8_t*, size_t)> m_Fn;
};

// The consumers of one recording, fed in their order; the first failure stops the rest.
class CAudioConsumers {
public:
    CAudioConsumers(std::initializer_list<IAudioConsumer*> consumers) : m_List(consumers) {}
    void Add(IAudioConsumer* consumer) { m_List.push_back(consumer); }
    int Consume(const uint8_t* data, size_t bytes)
    {
        for (IAudioConsumer* c : m_List)
            if (const int failed = c->Consume(data, bytes))
                return failed;
        return 0;
    }

private:
    std::vector<IAudioConsumer*> m_List;
};

} // namespace extraction
