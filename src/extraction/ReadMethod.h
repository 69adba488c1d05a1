#pragma once
// How a recording reads the disc: the read method (profile "ReadMethod" in
// [Read]) and the drive's read offset, from the profile or for one run.
#include "scsi/CdRomDevice.h"

#include <cstdint>

namespace extraction {

enum class ReadMethod : uint8_t {
    Burst = 0,        // each block once, trusted unless the drive reports an error
    Secure = 1,       // read until every sample proves itself
    TestAndCopy = 2,  // the track twice, CRCs compared; what differs read securely
};

// "burst", "secure", "test-and-copy"
const char* ReadMethodName(ReadMethod method);
// As the log names it: "Burst", "Secure", "Test and copy".
const char* ReadMethodTitle(ReadMethod method);
// From a name as ReadMethodName gives it; false for any other text.
bool ParseReadMethod(const char* name, ReadMethod* method);

struct ReadOptions {
    ReadMethod Method = ReadMethod::Burst;
    int Offset = 0;               // samples
    bool OffsetFromRun = false;   // given for this run (kalvo-rip --offset)
    bool StoredOffsetBad = false; // the profile's value was out of range (0 used)

    // "ReadMethod" (anything but 0, 1, 2 gives burst) and the drive's "ReadOffset".
    static ReadOptions FromProfile(const CdRomDevice& dev);
};

} // namespace extraction
