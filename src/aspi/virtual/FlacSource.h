#pragma once
// The audio of a FLAC file named in a cue sheet, decoded through libFLAC as
// the drive reads it: 44.1 kHz 16-bit stereo only, the audio a disc holds.
// Reads that follow each other decode on; any other read seeks first.
#include "aspi/virtual/DiscImage.h"

#include <FLAC/stream_decoder.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace aspi {

class CFlacSource : public CSectorSource {
public:
    ~CFlacSource() override;
    // nullptr with *error when path is no FLAC file of CD audio.
    static std::shared_ptr<CFlacSource> Open(const std::string& path, const std::string& name, std::string* error);
    // true when the file starts as a FLAC stream does.
    static bool LooksLikeFlac(const std::string& path);

    bool Read(uint64_t offset, size_t bytes, uint8_t* out) const override;
    uint64_t Size() const { return m_size; }   // bytes of audio

private:
    CFlacSource() = default;
    static FLAC__StreamDecoderWriteStatus OnWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                  const FLAC__int32* const buffer[], void* self);
    static void OnMetadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* metadata, void* self);
    static void OnError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);
    bool Fill(uint64_t offset, size_t bytes) const;

    FLAC__StreamDecoder* m_decoder = nullptr;
    uint64_t m_size = 0;
    unsigned m_rate = 0, m_channels = 0, m_bits = 0;
    mutable bool m_failed = false;
    mutable std::mutex m_mutex;
    mutable std::vector<uint8_t> m_pcm;   // decoded bytes from m_pcmStart on
    mutable uint64_t m_pcmStart = 0;
};

} // namespace aspi
