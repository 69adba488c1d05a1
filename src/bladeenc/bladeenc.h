#pragma once
// The MP3 encoder layer's C interface: five entry points and two byte-packed
// records. The program loads libbladeenc.so at run time and looks the entry
// points up by name; the layer itself encodes through LAME.
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(BLADEENC_BUILD)
#define BE_API __attribute__((visibility("default")))
#else
#define BE_API
#endif

typedef uint32_t BE_ERR;
typedef uint32_t HBE_STREAM;

#define BE_CONFIG_MP3 0

#define BE_ERR_SUCCESSFUL 0x00000000u
#define BE_ERR_INVALID_FORMAT 0x00000001u
#define BE_ERR_INVALID_FORMAT_PARAMETERS 0x00000002u
#define BE_ERR_NO_MORE_HANDLES 0x00000003u
#define BE_ERR_INVALID_HANDLE 0x00000004u
#define BE_ERR_BUFFER_TOO_SMALL 0x00000005u

#define BE_MP3_MODE_STEREO 0
#define BE_MP3_MODE_DUALCHANNEL 1
#define BE_MP3_MODE_JSTEREO 2
#define BE_MP3_MODE_MONO 3

#pragma pack(push, 1)
typedef struct {
    uint32_t dwConfig;      // BE_CONFIG_MP3
    uint32_t dwSampleRate;  // 32000, 44100 or 48000
    uint8_t byMode;         // BE_MP3_MODE_*
    uint16_t wBitrate;      // kbit/s
    uint32_t bPrivate;
    uint32_t bCRC;
    uint32_t bCopyright;
    uint32_t bOriginal;
} BE_CONFIG;

#define BE_MAX_HOMEPAGE 128
typedef struct {
    uint8_t byDLLMajorVersion;  // this layer
    uint8_t byDLLMinorVersion;
    uint8_t byMajorVersion;     // the encoder engine
    uint8_t byMinorVersion;
    uint8_t byDay;              // release date of the layer
    uint8_t byMonth;
    uint16_t wYear;
    char zHomepage[BE_MAX_HOMEPAGE + 1];
} BE_VERSION;
#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(BE_CONFIG) == 27, "configuration record is 27 bytes");
static_assert(sizeof(BE_VERSION) == 137, "version record is 137 bytes");
#endif

// Starts a stream. samples: the number of 16-bit samples (both channels
// counted) one beEncodeChunk takes; bufferSize: bytes one call may produce.
// The stream's first frame is a free one that beWriteInfoTag fills in.
BE_API BE_ERR beInitStream(BE_CONFIG* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream);
// Encodes at most *samples of one chunk (interleaved left/right). A stereo
// chunk may hold an odd count: its last (left) sample is kept for the next
// call. Handles are never handed out twice within a process.
BE_API BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, int16_t* input, uint8_t* output, uint32_t* outputBytes);
// Flushes the last frames; output must hold bufferSize bytes.
BE_API BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes);
BE_API BE_ERR beCloseStream(HBE_STREAM stream);
BE_API void beVersion(BE_VERSION* version);
// Optional (look it up; older layers lack it): after beDeinitStream, once
// the whole stream is in fileName, writes LAME's information frame (frame
// count, encoder delay and padding, for gapless decoding) over the free
// frame the stream began with. Then beCloseStream. Only a file that starts
// with that free frame (after an ID3v2 tag, when it has one) is written to.
BE_API BE_ERR beWriteInfoTag(HBE_STREAM stream, const char* fileName);

typedef BE_ERR (*BEINITSTREAM)(BE_CONFIG*, uint32_t*, uint32_t*, HBE_STREAM*);
typedef BE_ERR (*BEENCODECHUNK)(HBE_STREAM, uint32_t, int16_t*, uint8_t*, uint32_t*);
typedef BE_ERR (*BEDEINITSTREAM)(HBE_STREAM, uint8_t*, uint32_t*);
typedef BE_ERR (*BECLOSESTREAM)(HBE_STREAM);
typedef void (*BEVERSION)(BE_VERSION*);
typedef BE_ERR (*BEWRITEINFOTAG)(HBE_STREAM, const char*);

#define TEXT_BEINITSTREAM "beInitStream"
#define TEXT_BEENCODECHUNK "beEncodeChunk"
#define TEXT_BEDEINITSTREAM "beDeinitStream"
#define TEXT_BECLOSESTREAM "beCloseStream"
#define TEXT_BEVERSION "beVersion"
#define TEXT_BEWRITEINFOTAG "beWriteInfoTag"

#ifdef __cplusplus
}
#endif
