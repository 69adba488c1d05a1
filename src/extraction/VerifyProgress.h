#pragma once
// What a verify of a rip tells while it reads: the track and the block it
// has reached, and whether the user wants it to go on.
#include <cstdint>

namespace extraction {

class IVerifyProgress {
public:
    virtual ~IVerifyProgress() = default;
    // Track (from 1) at block `done` of its `blocks`; a second reading of a
    // track that differs counts again from 0. False: stop, the user
    // cancelled.
    virtual bool Progress(int track, uint32_t done, uint32_t blocks) = 0;
};

} // namespace extraction
