// Reading the AccurateRip response file and matching a track against it.
#include "lookup/AccurateRipResponse.h"

#include <algorithm>

namespace lookup {

namespace {

constexpr size_t kHeaderBytes = 13;   // count, id1, id2, freedb
constexpr size_t kEntryBytes = 9;     // confidence, CRC, CRC of frame 450

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

} // namespace

bool ParseAccurateRipResponse(const uint8_t* data, size_t size, std::vector<AccurateRipRecord>& records,
                              std::string* error)
{
    records.clear();
    auto fail = [&](const char* why) {
        records.clear();
        if (error)
            *error = why;
        return false;
    };
    if (size == 0)
        return fail("the response is empty");
    size_t at = 0;
    while (at < size) {
        if (size - at < kHeaderBytes)
            return fail("the response is cut off");
        AccurateRipRecord r;
        r.TrackCount = data[at];
        if (r.TrackCount == 0 || r.TrackCount > 99)
            return fail("the response is not an AccurateRip record");
        r.Id1 = Le32(data + at + 1);
        r.Id2 = Le32(data + at + 5);
        r.FreedbId = Le32(data + at + 9);
        at += kHeaderBytes;
        if ((size - at) < kEntryBytes * r.TrackCount)
            return fail("the response is cut off");
        for (int t = 0; t < r.TrackCount; ++t, at += kEntryBytes)
            r.Tracks.push_back({data[at], Le32(data + at + 1), Le32(data + at + 5)});
        records.push_back(std::move(r));
    }
    return true;
}

AccurateRipMatch MatchAccurateRip(const std::vector<AccurateRipRecord>& records, int index, uint32_t v1,
                                  uint32_t v2)
{
    AccurateRipMatch best;
    int bestAny = 0;
    for (const AccurateRipRecord& r : records) {
        if (index < 0 || index >= r.TrackCount)
            continue;
        const AccurateRipEntry& e = r.Tracks[static_cast<size_t>(index)];
        bestAny = std::max<int>(bestAny, e.Confidence);
        // v2 first: a tie goes to it
        for (const int version : {2, 1}) {
            const uint32_t crc = version == 2 ? v2 : v1;
            if (e.Crc != crc || e.Confidence == 0)
                continue;
            if (!best.Accurate || e.Confidence > best.Confidence)
                best = {true, version, e.Confidence};
        }
    }
    if (!best.Accurate)
        best.Confidence = bestAny;
    return best;
}

} // namespace lookup
