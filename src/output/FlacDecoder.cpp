#include "output/FlacDecoder.h"

#include <FLAC/stream_decoder.h>
#include <QFile>
#include <vector>

namespace output {

namespace {

struct CDecoding {
    explicit CDecoding(const std::function<void(const uint8_t*, size_t)>& audio) : m_Audio(audio) {}

    const std::function<void(const uint8_t*, size_t)>& m_Audio;
    std::vector<uint8_t> m_Pcm;
    bool m_Info = false;     // the header says CD audio of a known length
    bool m_Failed = false;
    uint64_t m_Total = 0;    // sample frames the header gives
    uint64_t m_Samples = 0;  // sample frames decoded

    static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self)
    {
        auto* d = static_cast<CDecoding*>(self);
        if (metadata->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const FLAC__StreamMetadata_StreamInfo& info = metadata->data.stream_info;
        d->m_Info = info.sample_rate == 44100 && info.channels == 2 && info.bits_per_sample == 16 &&
                    info.total_samples > 0;
        d->m_Total = info.total_samples;
    }

    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
    {
        static_cast<CDecoding*>(self)->m_Failed = true;
    }

    static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self)
    {
        auto* d = static_cast<CDecoding*>(self);
        const unsigned n = frame->header.blocksize;
        if (!d->m_Info || frame->header.channels != 2 || frame->header.bits_per_sample != 16 ||
            d->m_Samples + n > d->m_Total)
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        d->m_Pcm.resize(size_t(n) * 4);
        uint8_t* p = d->m_Pcm.data();
        for (unsigned i = 0; i < n; ++i)
            for (unsigned c = 0; c < 2; ++c) {
                const auto v = static_cast<uint16_t>(static_cast<int16_t>(buffer[c][i]));
                *p++ = static_cast<uint8_t>(v & 0xFF);
                *p++ = static_cast<uint8_t>(v >> 8);
            }
        d->m_Audio(d->m_Pcm.data(), d->m_Pcm.size());
        d->m_Samples += n;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
};

} // namespace

int64_t DecodeFlacFile(const QString& path, const std::function<void(const uint8_t* pcm, size_t bytes)>& audio)
{
    FLAC__StreamDecoder* decoder = FLAC__stream_decoder_new();
    if (!decoder)
        return -1;
    CDecoding d(audio);
    FLAC__stream_decoder_set_md5_checking(decoder, true);
    bool ok = FLAC__stream_decoder_init_file(decoder, QFile::encodeName(path).constData(), CDecoding::OnWrite,
                                             CDecoding::OnMetadata, CDecoding::OnError,
                                             &d) == FLAC__STREAM_DECODER_INIT_STATUS_OK;
    ok = ok && FLAC__stream_decoder_process_until_end_of_stream(decoder) &&
         FLAC__stream_decoder_get_state(decoder) == FLAC__STREAM_DECODER_END_OF_STREAM;
    // finish tells whether the audio matched the signature
    ok = FLAC__stream_decoder_finish(decoder) && ok;
    FLAC__stream_decoder_delete(decoder);
    ok = ok && !d.m_Failed && d.m_Info && d.m_Samples == d.m_Total;
    return ok ? static_cast<int64_t>(d.m_Samples) : -1;
}

} // namespace output
