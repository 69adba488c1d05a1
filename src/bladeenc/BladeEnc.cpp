// libbladeenc.so: the encoder interface over LAME. Stereo input at the
// configured rate, constant bit rate, 1152 sample frames per chunk.
#include "bladeenc/bladeenc.h"

#include <lame/lame.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kFramesPerChunk = 1152;
constexpr uint32_t kSamplesPerChunk = kFramesPerChunk * 2;
// LAME's worst case for one call: 1.25 × frames + 7200 bytes; the flush needs 7200.
constexpr uint32_t kOutputBufferSize = kFramesPerChunk * 5 / 4 + 7200;
constexpr size_t kMaxFrameBytes = 2880;   // the largest MPEG audio frame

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

// One encoder stream. Calls on one stream are taken one at a time; a
// stream closed while another thread still works on it goes when that
// call returns.
struct Stream {
    explicit Stream(lame_t g, int ch) : gf(g), channels(ch) {}
    ~Stream() { lame_close(gf); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::mutex mutex;
    lame_t gf;
    int channels;
    bool flushed = false;
    // A stereo chunk with an odd sample count ends with a left sample: it
    // waits here for its right one, so the channels never swap.
    bool carried = false;
    int16_t carry = 0;
    std::vector<int16_t> joined;
};

// Handles count up from 1 and are never handed out twice in one process,
// so a stale handle finds nothing instead of someone else's stream.
std::mutex g_mutex;
std::map<HBE_STREAM, std::shared_ptr<Stream>> g_streams;
HBE_STREAM g_lastHandle = 0;

std::shared_ptr<Stream> Find(HBE_STREAM stream)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_streams.find(stream);
    return it == g_streams.end() ? nullptr : it->second;
}

HBE_STREAM Add(std::shared_ptr<Stream> s)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_lastHandle == UINT32_MAX)
        return 0;
    g_streams.emplace(++g_lastHandle, std::move(s));
    return g_lastHandle;
}

std::shared_ptr<Stream> Remove(HBE_STREAM stream)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto it = g_streams.find(stream);
    if (it == g_streams.end())
        return nullptr;
    std::shared_ptr<Stream> s = std::move(it->second);
    g_streams.erase(it);
    return s;
}

const ModeEntry* FindMode(uint8_t mode)
{
    for (const auto& m : kModes)
        if (m.beMode == mode)
            return &m;
    return nullptr;
}

// Puts the information frame over the free frame the stream began with.
// Only a file that starts with that free frame (or with this very
// information frame) is written to.
// Where the stream starts: after an ID3v2 tag the file begins with (its
// 10-byte header, the syncsafe size, a footer when the flags say so), else 0.
off_t StreamStart(int fd)
{
    unsigned char h[10];
    if (::pread(fd, h, sizeof h, 0) != ssize_t(sizeof h) || std::memcmp(h, "ID3", 3) != 0 || h[3] == 0xFF
        || h[4] == 0xFF || (h[6] | h[7] | h[8] | h[9]) & 0x80)
        return 0;
    const off_t size = off_t(h[6]) << 21 | off_t(h[7]) << 14 | off_t(h[8]) << 7 | off_t(h[9]);
    return 10 + size + ((h[5] & 0x10) ? 10 : 0);
}

BE_ERR WriteTagFrame(const char* fileName, const unsigned char* tag, size_t n)
{
    const int fd = ::open(fileName, O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    struct stat st {};
    std::vector<unsigned char> head(n);
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const off_t at = regular ? StreamStart(fd) : 0;
    bool ours = regular && ::pread(fd, head.data(), n, at) == ssize_t(n);
    if (ours && std::memcmp(head.data(), tag, n) != 0) {
        // The mode extension bits may differ: LAME sets them in a joint-stereo
        // information frame, while the free frame it stands in for has them clear.
        constexpr unsigned char kModeExtension = 0x30;
        const bool sameHeader = std::memcmp(head.data(), tag, 3) == 0
            && (head[3] & ~kModeExtension) == (tag[3] & ~kModeExtension);
        const bool blank = std::all_of(head.begin() + 4, head.end(), [](unsigned char b) { return b == 0; });
        ours = sameHeader && blank;
    }
    const bool written = ours && ::pwrite(fd, tag, n, at) == ssize_t(n);
    const bool closed = ::close(fd) == 0;
    return written && closed ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_FORMAT_PARAMETERS;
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
    // The stream starts with a frame kept free for LAME's information frame
    // (delay and padding, for gapless decoding); beWriteInfoTag fills it.
    lame_set_bWriteVbrTag(gf, 1);
    if (lame_init_params(gf) < 0 || lame_get_brate(gf) != config->wBitrate) {
        lame_close(gf);
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    }
    std::shared_ptr<Stream> s;
    try {
        s = std::make_shared<Stream>(gf, mode->channels);
    } catch (const std::bad_alloc&) {
        lame_close(gf);
        return BE_ERR_NO_MORE_HANDLES;
    }
    const HBE_STREAM handle = Add(s);
    if (handle == 0)
        return BE_ERR_NO_MORE_HANDLES;   // s closes the encoder
    *samples = kFramesPerChunk * static_cast<uint32_t>(mode->channels);
    *bufferSize = kOutputBufferSize;
    *stream = handle;
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beEncodeChunk(HBE_STREAM stream, uint32_t samples, int16_t* input, uint8_t* output, uint32_t* outputBytes)
{
    const std::shared_ptr<Stream> s = Find(stream);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    std::lock_guard<std::mutex> lock(s->mutex);
    const int channels = s->channels;
    if (samples > kFramesPerChunk * static_cast<uint32_t>(channels) || !outputBytes || (samples && (!input || !output)))
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    const int16_t* pcm = input;
    uint32_t count = samples;
    if (channels == 2 && samples > 0) {
        if (s->carried) {
            try {
                s->joined.resize(size_t(samples) + 1);
            } catch (const std::bad_alloc&) {
                return BE_ERR_BUFFER_TOO_SMALL;
            }
            s->joined[0] = s->carry;
            std::memcpy(s->joined.data() + 1, input, size_t(samples) * sizeof(int16_t));
            pcm = s->joined.data();
            ++count;
        }
        s->carried = (count & 1) != 0;
        if (s->carried)
            s->carry = pcm[--count];
    }
    const int frames = static_cast<int>(count) / channels;
    int n = 0;
    if (frames > 0) {
        auto* samplesIn = const_cast<short*>(pcm);
        n = channels == 2
            ? lame_encode_buffer_interleaved(s->gf, samplesIn, frames, output, static_cast<int>(kOutputBufferSize))
            : lame_encode_buffer(s->gf, samplesIn, samplesIn, frames, output, static_cast<int>(kOutputBufferSize));
    }
    if (n < 0)
        return n == -1 ? BE_ERR_BUFFER_TOO_SMALL : BE_ERR_INVALID_FORMAT_PARAMETERS;
    *outputBytes = static_cast<uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beDeinitStream(HBE_STREAM stream, uint8_t* output, uint32_t* outputBytes)
{
    const std::shared_ptr<Stream> s = Find(stream);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    if (!output || !outputBytes)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    std::lock_guard<std::mutex> lock(s->mutex);
    const int n = lame_encode_flush(s->gf, output, static_cast<int>(kOutputBufferSize));
    if (n < 0)
        return BE_ERR_BUFFER_TOO_SMALL;
    s->flushed = true;
    *outputBytes = static_cast<uint32_t>(n);
    return BE_ERR_SUCCESSFUL;
}

BE_ERR beWriteInfoTag(HBE_STREAM stream, const char* fileName)
{
    const std::shared_ptr<Stream> s = Find(stream);
    if (!s)
        return BE_ERR_INVALID_HANDLE;
    if (!fileName)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;
    std::lock_guard<std::mutex> lock(s->mutex);
    if (!s->flushed)
        return BE_ERR_INVALID_FORMAT_PARAMETERS;   // the counts are known only at the end
    unsigned char tag[kMaxFrameBytes];
    const size_t n = lame_get_lametag_frame(s->gf, tag, sizeof tag);
    if (n == 0)
        return BE_ERR_SUCCESSFUL;   // no frame was kept free (a bit rate too low to hold one)
    if (n > sizeof tag)
        return BE_ERR_BUFFER_TOO_SMALL;
    return WriteTagFrame(fileName, tag, n);
}

BE_ERR beCloseStream(HBE_STREAM stream)
{
    return Remove(stream) ? BE_ERR_SUCCESSFUL : BE_ERR_INVALID_HANDLE;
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
