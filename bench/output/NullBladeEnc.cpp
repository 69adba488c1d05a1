// An encoder library that encodes nothing: one 418-byte frame of zeros per
// chunk. Through it the benchmark sees what CMp3Encoder and the library
// interface cost on their own.
#include "bladeenc/bladeenc.h"

#include <cstring>

#define NULL_API extern "C" __attribute__((visibility("default")))

NULL_API BE_ERR beInitStream(BE_CONFIG*, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream)
{
    *samples = 2304;
    *bufferSize = 8640;
    *stream = 1;
    return BE_ERR_SUCCESSFUL;
}

NULL_API BE_ERR beEncodeChunk(HBE_STREAM, uint32_t, int16_t*, uint8_t* output, uint32_t* outputBytes)
{
    std::memset(output, 0, 418);
    *outputBytes = 418;
    return BE_ERR_SUCCESSFUL;
}

NULL_API BE_ERR beDeinitStream(HBE_STREAM, uint8_t*, uint32_t* outputBytes)
{
    *outputBytes = 0;
    return BE_ERR_SUCCESSFUL;
}

NULL_API BE_ERR beCloseStream(HBE_STREAM) { return BE_ERR_SUCCESSFUL; }

NULL_API void beVersion(BE_VERSION* version) { std::memset(version, 0, sizeof *version); }
