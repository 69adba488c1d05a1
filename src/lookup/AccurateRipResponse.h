#pragma once
// The AccurateRip database's response file for one disc: one record per
// pressing submitted, each a header (track count, id1, id2 and the freedb
// id, little-endian) followed per track by the confidence (how many rips
// agreed), the track's checksum and the checksum of its frame 450. No Qt
// here, so the parser can be fuzzed alone.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace lookup {

struct AccurateRipEntry {
    uint8_t Confidence = 0;
    uint32_t Crc = 0;
    uint32_t Crc450 = 0;
};

struct AccurateRipRecord {
    int TrackCount = 0;
    uint32_t Id1 = 0, Id2 = 0, FreedbId = 0;
    std::vector<AccurateRipEntry> Tracks;
};

// Every record of data. False, with the reason in *error, when the data is
// not a whole number of records (cut off, garbage, empty).
bool ParseAccurateRipResponse(const uint8_t* data, size_t size, std::vector<AccurateRipRecord>& records,
                              std::string* error);

// What the database says of one track's checksums.
struct AccurateRipMatch {
    bool Accurate = false;
    int Version = 0;          // 1 or 2 when accurate
    int Confidence = 0;       // of the matching entry; else the best of the track's entries
};

// records: those of the disc; index: the track's place among the disc's
// audio tracks (from 0). The entry with the highest confidence whose
// checksum matches wins, v2 before v1 at the same confidence.
AccurateRipMatch MatchAccurateRip(const std::vector<AccurateRipRecord>& records, int index, uint32_t v1,
                                  uint32_t v2);

} // namespace lookup
