#include "extraction/EncodeJob.h"

#include "extraction/TrackExtractor.h"
#include "output/VorbisTags.h"
#include "settings/SettingsTable.h"

#include <QFile>

namespace extraction {

EncodeSettings EncodeSettings::FromProfile(uint8_t saveMode, uint16_t bitrate, const output::Mp3Tags& tags)
{
    EncodeSettings s;
    s.SaveMode = saveMode;
    s.Bitrate = bitrate;
    s.FlacLevel = output::ClampFlacLevel(settings::FlacLevel.Read());
    s.ReplayGain = settings::WriteReplayGain.Read() != 0;
    s.Tags = tags;
    return s;
}

CEncodeJob::CEncodeJob(const EncodeSettings& settings, uint8_t track) : m_Settings(settings), m_Track(track)
{
    if (m_Settings.ReplayGain)
        m_Meter = std::make_unique<output::CLoudnessMeter>();
}

CEncodeJob::~CEncodeJob()
{
    if (m_Open)
        Abandon();
}

bool CEncodeJob::Flac() const { return m_Settings.SaveMode == SaveFlac; }

int CEncodeJob::Open(const QString& wavPath, uint32_t frames, uint32_t blockBytes)
{
    if (Flac()) {
        m_Path = output::CFlacEncoder::FlacPathFor(wavPath);
        if (!m_Flac.Open(m_Path, m_Settings.FlacLevel, frames)) {
            m_ErrorText = m_Flac.ErrorText();
            return kRecordFlacInitFailed;
        }
    } else {
        m_Mp3.SetId3Tags(m_Settings.Tags);   // the file begins with them, before the audio
        m_Mp3.SetMayReplace(m_Settings.MayReplace);
        if (!m_Mp3.OpenStream(wavPath, blockBytes, m_Settings.Bitrate)) {
            m_Path = m_Mp3.Mp3Path();
            m_ErrorText = m_Mp3.ErrorText();
            return kRecordMp3InitFailed;
        }
        m_Path = m_Mp3.Mp3Path();
    }
    m_Open = true;
    return 0;
}

void CEncodeJob::MeasureAside()
{
    if (m_Meter && !m_MeterThread)
        m_MeterThread = std::make_unique<CMeterThread>(*m_Meter);
}

int CEncodeJob::Encode(const void* pcm, size_t bytes)
{
    if (m_MeterThread)
        m_MeterThread->Begin(pcm, bytes);
    const bool ok = Flac() ? m_Flac.Encode(pcm, bytes) : m_Mp3.EncodeBlock(pcm, static_cast<uint32_t>(bytes));
    if (m_MeterThread)
        m_MeterThread->End();
    if (!ok) {
        m_ErrorText = Flac() ? m_Flac.ErrorText() : m_Mp3.ErrorText();
        Abandon();
        return Flac() ? kRecordFlacEncodeFailed : kRecordMp3EncodeFailed;
    }
    if (m_Meter && !m_MeterThread)
        m_Meter->Add(pcm, bytes);
    m_EncodedBytes += bytes;
    return 1;
}

int CEncodeJob::Finish()
{
    if (!m_Open)
        return Flac() ? kRecordFlacCloseFailed : kRecordMp3CloseFailed;
    if (!Flac() && !m_Mp3.FlushOutput()) {
        // the frames gathered while encoding: a full disk fails the encoding
        m_ErrorText = m_Mp3.ErrorText();
        Abandon();
        return kRecordMp3EncodeFailed;
    }
    m_Open = false;
    m_MeterThread.reset();   // every block is measured
    const bool ok = Flac() ? m_Flac.Close() : m_Mp3.CloseStream();
    if (!ok) {
        m_ErrorText = Flac() ? m_Flac.ErrorText() : m_Mp3.ErrorText();
        // A file that failed never got its name (both encoders write under a
        // temporary one): what stands there is another file, and stays.
        return Flac() ? kRecordFlacCloseFailed : kRecordMp3CloseFailed;
    }
    WriteTags();
    return 1;
}

void CEncodeJob::Abandon()
{
    if (!m_Open)
        return;
    m_Open = false;
    m_MeterThread.reset();
    if (Flac()) {
        m_Flac.Abandon();
    } else {
        m_Mp3.OnCancel();   // the stream ends and its temporary file goes; the name is left alone
        m_Mp3.CloseStream();
    }
}

output::ReplayGain CEncodeJob::Gain() const { return m_Meter ? m_Meter->Track() : output::ReplayGain(); }

void CEncodeJob::WriteTags()
{
    // The recording stands without its tags: a failure is traced, not shown.
    // An MP3 file began with its tag (and room to spare): the gain goes into that room.
    int result = 0;
    if (Flac())
        result = output::WriteVorbisTags(m_Path, m_Settings.Tags, output::FlacEncoderText());
    if (result == 0 && m_Meter)
        result = output::WriteReplayGainTags(m_Path, Gain());
    if (result != 0)
        m_TagProblem = Flac() ? QStringLiteral("Can't write the Vorbis comments of %1").arg(m_Path)
                              : QStringLiteral("Can't write the ID3 tags of %1").arg(m_Path);
}

} // namespace extraction
