// Fuzz target: the AccurateRip database's response file, as a server or a
// cache file might hold it. Parsing never reads outside the input; a
// response that parses holds whole records only, and matching any track of
// it stays inside its records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lookup/AccurateRipResponse.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<lookup::AccurateRipRecord> records;
    std::string error;
    const bool ok = lookup::ParseAccurateRipResponse(data, size, records, &error);
    if (!ok && error.empty())
        std::abort();   // a failure always says why
    size_t bytes = 0;
    for (const lookup::AccurateRipRecord& r : records) {
        if (r.TrackCount < 1 || r.TrackCount > 99 || r.Tracks.size() != size_t(r.TrackCount))
            std::abort();
        bytes += 13 + 9 * r.Tracks.size();
    }
    if (ok && bytes != size)
        std::abort();
    for (int index = -1; index <= 100; ++index) {
        const lookup::AccurateRipMatch m =
            lookup::MatchAccurateRip(records, index, size > 0 ? data[0] : 0, size > 1 ? data[1] : 0);
        if (m.Confidence < 0 || m.Confidence > 255 || (m.Accurate && m.Version != 1 && m.Version != 2))
            std::abort();
    }
    return 0;
}
