#pragma once
// A recording pass-through for command tests: installed in
// g_SendASPI32Command, it keeps a copy of every request block it gets and
// answers from a script (or a responder), completing at once, pending and
// signalled, or pending for ever.
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "aspi/aspi.h"

struct FakeRequest {
    uint8_t cmd = 0;
    uint8_t haId = 0;
    uint8_t flags = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
    uint8_t senseLen = 0;
    bool hasEvent = false;
    std::vector<uint8_t> cdb;      // CDBLen bytes
    uint32_t bufLen = 0;
    bool hasBuffer = false;
    std::vector<uint8_t> dataOut;  // buffer contents for data-out requests
    void* block = nullptr;         // SC_EXEC_SCSI_CMD / SC_RESET_DEV block
    void* toAbort = nullptr;       // SC_ABORT_SRB
};

enum class Completion { Immediate, Signalled, Never };

struct FakeAnswer {
    uint8_t status = SS_COMP;
    std::vector<uint8_t> data;     // written to the start of the buffer
    std::vector<uint8_t> sense;    // written to the sense area
    uint8_t targStat = 0;
    Completion completion = Completion::Immediate;
};

class FakeAspi {
public:
    FakeAspi();    // installs itself
    ~FakeAspi();   // restores the previous pass-through

    std::vector<FakeRequest> requests;          // every request, aborts included
    std::deque<FakeAnswer> script;              // answers in order; then SS_COMP
    std::function<FakeAnswer(const FakeRequest&)> responder;  // used when set

    // Requests other than SC_ABORT_SRB.
    std::vector<FakeRequest> Commands() const;
    // First CDB byte of each command (the reset request shows as 0x100).
    std::vector<int> Opcodes() const;
    void Push(FakeAnswer answer) { script.push_back(std::move(answer)); }
    void Push(const std::vector<FakeAnswer>& answers) { script.insert(script.end(), answers.begin(), answers.end()); }

    static FakeAnswer Ok(std::vector<uint8_t> data = {}) { return {SS_COMP, std::move(data), {}, 0, Completion::Immediate}; }
    // A CHECK CONDITION with fixed-format sense 70h/key/asc/ascq.
    static FakeAnswer Check(uint8_t key, uint8_t asc, uint8_t ascq);

private:
    uint32_t Handle(void* srb);
    static uint32_t Entry(void* srb);
    static FakeAspi* s_current;
    uint32_t (*m_previous)(void*);
};
