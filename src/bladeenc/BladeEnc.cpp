// libbladeenc.so: the encoder interface over LAME. Stereo input at the
// configured rate, constant bit rate, 1152 sample frames per chunk.
#include "bladeenc/bladeenc.h"

#include <lame/lame.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

constexpr uint32_t kFramesPerChunk = 1152;
constexpr uint32_t kSamplesPerChunk = kFramesPerChunk * 2;
// LAME's worst case for one call: 1.25 × frames + 7200 bytes; the flush needs 7200.
constexpr uint32_t kOutputBufferSize = kFramesPerChunk * 5 / 4 + 7200;

struct ModeEntry {
    uint8_t beMode;
    MPEG_mode lameMode;
    int channels;
};
const ModeEntry kModes[] = {
    {BE_MP3_MODE_STEREO, STEREO, 2},
    {BE_MP3_MODE_DUALCHANNEL, DUAL_CHANNEL, 2},
    {BE_MP3_MODE_JSTEREO, JOINT_STEREO, 2},
    {BE_MP3_MODE_MONO, MONO, 1},
};

// Stream handles are 32 bits wide; they index this table (handle = index + 1).
std::mutex g_mutex;
std::vector<lame_t> g_streams;

lame_t Find(HBE_STREAM stream)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (stream == 0 || stream > g_streams.size())
        return nullptr;
    return g_streams[stream - 1];
}

HBE_STREAM Add(lame_t gf)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    for (size_t i = 0; i < g_streams.size(); ++i)
        if (!g_streams[i]) {
            g_streams[i] = gf;
            return static_cast<HBE_STREAM>(i + 1);
        }
    g_streams.push_back(gf);
    return static_cast<HBE_STREAM>(g_streams.size());
}

lame_t Remove(HBE_STREAM stream)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (stream == 0 || stream > g_streams.size())
        return nullptr;
    lame_t gf = g_streams[stream - 1];
    g_streams[stream - 1] = nullptr;
    return gf;
}

const ModeEntry* FindMode(uint8_t mode)
{
    for (const auto& m : kModes)
        if (m.beMode == mode)
            return &m;
    return nullptr;
}

} // namespace

extern "C" {

BE_ERR beInitStream(BE_CONFIG* config, uint32_t* samples, uint32_t* bufferSize, HBE_STREAM* stream)
{
    if (!config || !samples || !bufferSize || !stream)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    if (config->dwConfig != BE_CONFIG_MP3)
        return BE_ERR_INVALID_FORMAT;
    const ModeEntry* mode = FindMode(config->byMode);
    const uint32_t rate = config->dwSampleRate;
    if (!mode || (rate != 32000 && rate != 44100 && rate != 48000) || config->wBitrate == 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;

    lame_t gf = lame_init();
    if (!gf)
        return BE_ERR_NO_MORE_HANDLES;
    lame_set_in_samplerate(gf, static_cast<int>(rate));
    lame_set_out_samplerate(gf, static_cast<int>(rate));
    lame_set_num_channels(gf, mode->channels);
    lame_set_mode(gf, mode->lameMode);
    lame_set_VBR(gf, vbr_off);
    lame_set_brate(gf, config->wBitrate);
    lame_set_extension(gf, config->bPrivate ? 1 : 0);
    lame_set_error_protection(gf, config->bCRC ? 1 : 0);
    lame_set_copyright(gf, config->bCopyright ? 1 : 0);
    lame_set_original(gf, config->bOriginal ? 1 : 0);
    lame_set_bWriteVbrTag(gf, 0); // plain frames only: the caller writes the stream as it comes
    if (lame_init_params(gf) < 0 || lame_get_brate(gf) != config->wBitrate) {
        lame_close(gf);
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    *samples = kFramesPerChunk * static_cast<uint32_t>(mode->channels);
    *bufferSize = kOutputBufferSize;
    *stream = Add(gf);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, int16_t* input, uint8_t* output, uint32_t* outputBytes)
{
    lame_t gf = Find(stream);
    if (!gf)
        return BE_ERR_INVALID_HANDLE;
    const int channels = lame_get_num_channels(gf);
    if (samples > kFramesPerChunk * static_cast<uint32_t>(channels) || !outputBytes || (samples && (!input || !output)))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const int frames = static_cast<int>(samples) / channels;
    int n = 0;
    if (frames > 0) {
        n = channels == 2
            ? lame_encode_buffer_interleaved(gf, input, frames, output, static_cast<int>(kOutputBufferSize))
            : lame_encode_buffer(gf, input, input, frames, output, static_cast<int>(kOutputBufferSize));
    }
    if (n < 0)
        return n == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
    *outputBytes = static_cast<uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes)
{
    lame_t gf = Find(stream);
    if (!gf)
        return BE_ERR_INVALID_HANDLE;
    if (!output || !outputBytes)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const int n = lame_encode_flush(gf, output, static_cast<int>(kOutputBufferSize));
    if (n < 0)
        return BE_ERR_BUFFER_TOO_SMALL;
    *outputBytes = static_cast<uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beCloseStream(HBE_STREAM stream)
{
    lame_t gf = Remove(stream);
    if (!gf)
        return BE_ERR_INVALID_HANDLE;
    lame_close(gf);
    return BE_ERR_SUCCESSFUL;
}

void beVersion(BE_VERSION* version)
{
    if (!version)
        return;
    std::memset(version, 0, sizeof *version);
    version->byDLLMajorVersion = 1;
    version->byDLLMinorVersion = 0;
    version->byMajorVersion = 3;   // LAME 3.x
    version->byMinorVersion = 100;
    version->byDay = 22;
    version->byMonth = 12;
    version->wYear = 2026;
    std::strncpy(version->zHomepage, get_lame_url(), BE_MAX_HOMEPAGE);
}

} // extern "C"
