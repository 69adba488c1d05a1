#include "aspi/virtual/FlacSource.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace aspi {

namespace {

constexpr unsigned kFrameBytes = 4;
// A read this far past the decoded bytes decodes on rather than seeking.
constexpr uint64_t kDecodeOnBytes = 1 << 20;

} // namespace

CFlacSource::~CFlacSource()
{
    if (m_decoder) {
        FLAC__stream_decoder_finish(m_decoder);
        FLAC__stream_decoder_delete(m_decoder);
    }
}

bool CFlacSource::LooksLikeFlac(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char magic[4] = {};
    return in.read(magic, 4) && std::memcmp(magic, "fLaC", 4) == 0;
}

std::shared_ptr<CFlacSource> CFlacSource::Open(const std::string& path, const std::string& name, std::string* error)
{
    std::shared_ptr<CFlacSource> s(new CFlacSource);
    s->m_decoder = FLAC__stream_decoder_new();
    if (!s->m_decoder ||
        FLAC__stream_decoder_init_file(s->m_decoder, path.c_str(), OnWrite, OnMetadata, OnError, s.get()) !=
            FLAC__STREAM_DECODER_INIT_STATUS_OK ||
        !FLAC__stream_decoder_process_until_end_of_metadata(s->m_decoder) || s->m_failed || s->m_rate == 0) {
        *error = "cannot read " + name + " as a FLAC file";
        return nullptr;
    }
    if (s->m_rate != 44100 || s->m_channels != 2 || s->m_bits != 16) {
        *error = name + " is not 44.1 kHz 16-bit stereo, the only audio a disc holds";
        return nullptr;
    }
    if (s->m_size == 0) {
        *error = name + " does not say how long it is";
        return nullptr;
    }
    return s;
}

void CFlacSource::OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
{
    auto* s = static_cast<CFlacSource*>(self);
    if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
        return;
    const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
    s->m_rate = info.sample_rate;
    s->m_channels = info.channels;
    s->m_bits = info.bits_per_sample;
    s->m_size = info.total_samples * kFrameBytes;
}

void CFlacSource::OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
{
    static_cast<CFlacSource*>(self)->m_failed = true;
}

FLAC__StreamDecoderWriteStatus CFlacSource::OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[], void* self)
{
    auto* s = static_cast<CFlacSource*>(self);
    const unsigned n = frame->header.blocksize;
    const size_t at = s->m_pcm.size();
    s->m_pcm.resize(at + size_t(n) * kFrameBytes);
    uint8_t* p = s->m_pcm.data() + at;
    for (unsigned i = 0; i < n; ++i)
        for (unsigned c = 0; c < 2; ++c) {
            const auto v = static_cast<int16_t>(buffer[c][i]);
            *p++ = static_cast<uint8_t>(v & 0xFF);
            *p++ = static_cast<uint8_t>((v >> 8) & 0xFF);
        }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Makes m_pcm hold [offset, offset + bytes).
bool CFlacSource::Fill(uint64_t offset, size_t bytes) const
{
    const uint64_t decodedEnd = m_pcmStart + m_pcm.size();
    if (offset < m_pcmStart || offset > decodedEnd + kDecodeOnBytes) {
        m_pcm.clear();
        m_pcmStart = offset;
        m_failed = false;
        // The seek hands over the frame trimmed to start at the sample asked for.
        if (!FLAC__stream_decoder_seek_absolute(m_decoder, offset / kFrameBytes)) {
            if (FLAC__stream_decoder_get_state(m_decoder) == FLAC__STREAM_DECODER_SEEK_ERROR)
                FLAC__stream_decoder_flush(m_decoder);
            m_pcm.clear();
            return false;
        }
    }
    while (m_pcmStart + m_pcm.size() < offset + bytes) {
        const size_t before = m_pcm.size();
        if (!FLAC__stream_decoder_process_single(m_decoder) || m_failed || m_pcm.size() == before)
            return false;
    }
    return true;
}

bool CFlacSource::Read(uint64_t offset, size_t bytes, uint8_t* out) const
{
    if (offset + bytes > m_size || offset % kFrameBytes != 0)
        return false;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!Fill(offset, bytes))
        return false;
    std::memcpy(out, m_pcm.data() + (offset - m_pcmStart), bytes);
    // Kept from this read on, for a read again of the same place.
    const size_t drop = static_cast<size_t>(offset - m_pcmStart);
    m_pcm.erase(m_pcm.begin(), m_pcm.begin() + static_cast<std::ptrdiff_t>(drop));
    m_pcmStart = offset;
    return true;
}

} // namespace aspi
