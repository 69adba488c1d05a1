#include "output/SilenceTrimmer.h"

#include "settings/SettingsTable.h"

#include <algorithm>
#include <cstdlib>

namespace output {

SilenceSettings SilenceSettings::FromProfile()
{
    SilenceSettings s;
    s.trimStart = settings::DeleteNullSamplesStart.Read() != 0;
    s.trimEnd = settings::DeleteNullSamplesEnd.Read() != 0;
    s.threshold = settings::DeleteNullSamplesThreshold.Read();
    return s;
}

bool IsSilentFrame(const unsigned char* frame, int32_t threshold)
{
    const int left = static_cast<int16_t>(frame[0] | (frame[1] << 8));
    const int right = static_cast<int16_t>(frame[2] | (frame[3] << 8));
    return std::abs(left) <= threshold && std::abs(right) <= threshold;
}

size_t LeadingSilence(const unsigned char* buffer, size_t bytes, bool& trimStart, int32_t threshold)
{
    size_t skip = 0;
    while (trimStart && skip + 4 <= bytes) {
        if (!IsSilentFrame(buffer + skip, threshold)) {
            trimStart = false;
            break;
        }
        skip += 4;
    }
    return skip;
}

uint64_t TrailingSilenceStart(uint64_t dataStart, uint64_t dataEnd, int32_t threshold, const ReadAt& readAt)
{
    unsigned char block[kTrailingBlockBytes];
    uint64_t tail = dataEnd;
    while (tail > dataStart) {
        const uint64_t begin = tail - std::min<uint64_t>(kTrailingBlockBytes, tail - dataStart);
        const size_t n = static_cast<size_t>(tail - begin);
        if (!readAt(begin, block, n))
            return tail;
        // Walk the block from its end: frames behind the last loud one join the tail.
        size_t keep = n;
        while (keep >= 4 && IsSilentFrame(block + keep - 4, threshold))
            keep -= 4;
        if (keep >= 4)
            return begin + keep;
        tail = begin;
    }
    return tail;
}

} // namespace output
