#pragma once
// The two silence trimmers of the WAV writer. A sample frame (4 bytes: left
// and right, signed 16-bit little-endian) is silent when both magnitudes are
// at most the threshold.
#include <cstddef>
#include <cstdint>
#include <functional>

namespace output {

struct SilenceSettings {
    bool trimStart = true;
    bool trimEnd = true;
    int32_t threshold = 0;

    static SilenceSettings FromProfile(); // the "Read" settings, read now
};

bool IsSilentFrame(const unsigned char* frame, int32_t threshold);

// Leading trim of one buffer: the number of leading bytes to skip. Clears
// trimStart at the first frame that is not silent; a buffer silent
// throughout is skipped whole and trimStart stays set.
size_t LeadingSilence(const unsigned char* buffer, size_t bytes, bool& trimStart, int32_t threshold);

// Trailing trim over the data [dataStart, dataEnd) of a file: searches
// backwards in blocks of 2048 bytes and returns the offset where the silent
// tail starts (dataEnd when there is none). readAt(offset, buffer, n) must
// fill n bytes and return false on failure; a failed read ends the search
// with the tail found so far.
using ReadAt = std::function<bool(uint64_t offset, unsigned char* buffer, size_t n)>;
constexpr size_t kTrailingBlockBytes = 2048;
uint64_t TrailingSilenceStart(uint64_t dataStart, uint64_t dataEnd, int32_t threshold, const ReadAt& readAt);

} // namespace output
