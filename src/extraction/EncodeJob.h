#pragma once
// The encoding of one recorded track into its MP3 or FLAC file: the
// encoder, the tags (an MP3 file begins with them; the FLAC file's once its
// stream is closed), and the loudness of the
// audio for ReplayGain. The reading thread opens a job (the questions about
// existing files are asked there); encoding and finishing may run on any
// one thread after that.
#include "output/FlacEncoder.h"
#include "output/Id3Tags.h"
#include "output/Mp3Encoder.h"
#include "output/ReplayGain.h"
#include "extraction/MeterThread.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace extraction {

struct EncodeSettings {
    uint8_t SaveMode = 1;        // SaveMp3 or SaveFlac
    uint16_t Bitrate = 128;
    int FlacLevel = output::kDefaultFlacLevel;
    bool ReplayGain = true;
    output::Mp3Tags Tags;
    bool MayReplace = true;      // a regular file under the name may be replaced (see CTrackExtractor)

    static EncodeSettings FromProfile(uint8_t saveMode, uint16_t bitrate, const output::Mp3Tags& tags);
};

class CEncodeJob {
public:
    CEncodeJob(const EncodeSettings& settings, uint8_t track);
    ~CEncodeJob();   // abandons a file not finished

    // The file of the track whose WAV path is wavPath. 0, or the record
    // result of the failure (kRecordMp3InitFailed, kRecordFlacInitFailed).
    int Open(const QString& wavPath, uint32_t frames, uint32_t blockBytes);
    // Whole sample frames in order; 1, or kRecordMp3EncodeFailed /
    // kRecordFlacEncodeFailed (the file is then removed).
    int Encode(const void* pcm, size_t bytes);
    // Closes the file and writes its tags (and the track's ReplayGain);
    // 1, or kRecordMp3CloseFailed / kRecordFlacCloseFailed with the file removed.
    int Finish();
    // Stops and removes the file.
    void Abandon();
    // The loudness is measured on a thread of its own beside the encoder
    // (the encoder pool's jobs): call before the first Encode.
    void MeasureAside();

    bool Flac() const;
    uint8_t Track() const { return m_Track; }
    const QString& Path() const { return m_Path; }
    const QString& ErrorText() const { return m_ErrorText; }
    int WriteError() const { return Flac() ? 0 : m_Mp3.WriteError(); }   // errno of a failed write, or 0
    uint64_t EncodedBytes() const { return m_EncodedBytes; }
    // The track's gain (after Finish); the meter for the album's.
    output::ReplayGain Gain() const;
    const output::CLoudnessMeter* Meter() const { return m_Meter.get(); }
    std::unique_ptr<output::CLoudnessMeter> TakeMeter() { return std::move(m_Meter); }
    // Trace lines of the tags that could not be written (empty: none).
    const QString& TagProblem() const { return m_TagProblem; }

private:
    void WriteTags();

    EncodeSettings m_Settings;
    uint8_t m_Track;
    CMp3Encoder m_Mp3;
    output::CFlacEncoder m_Flac;
    std::unique_ptr<output::CLoudnessMeter> m_Meter;
    std::unique_ptr<CMeterThread> m_MeterThread;   // after the meter: it goes first
    QString m_Path;
    QString m_ErrorText;
    QString m_TagProblem;
    bool m_Open = false;
    uint64_t m_EncodedBytes = 0;
};

} // namespace extraction
