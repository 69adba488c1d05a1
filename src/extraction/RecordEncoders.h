#pragma once
// The encoders of a recording of several tracks to MP3 or FLAC in the
// window: the reading hands each track to the pool and goes on; the
// encodings that end are traced and join the album's ReplayGain; once the
// last track is read the encoding dialog waits for the rest, with Cancel
// (the oldest track still encoding) and Cancel All. The reports of every
// track are kept here in the order of the tracks, for the rip log.
#include "extraction/EncoderPool.h"
#include "extraction/TrackExtractor.h"
#include "platform/TraceSink.h"

#include <map>

class QWidget;

namespace extraction {

class CAlbumGain;

class CRecordEncoders {
public:
    // workers as EncoderWorkers gives them; trace and album may be null.
    CRecordEncoders(int workers, platform::ITraceSink* trace, CAlbumGain* album);

    CEncoderPool& Pool() { return m_Pool; }
    const CEncoderPool& Pool() const { return m_Pool; }

    // After each RecordTrack: job is the extractor's LastPoolJob() and
    // result its answer; the report waits for the encoding when it goes on.
    void TrackRead(int job, int result, const TrackReport& report);
    // Takes the encodings that have ended.
    void Collect();
    // Cancel All: stops every encoding (each is traced as stopped by Cancel All).
    void CancelAll();
    // Waits for every encoding, the encoding dialog over parent while it
    // lasts; cancelAll stops them all first (Cancel All while reading).
    void Finish(QWidget* parent, bool cancelAll);
    // Every track's report so far, by track.
    const std::map<int, TrackReport>& Reports() const { return m_Reports; }

private:
    CEncoderPool m_Pool;
    platform::ITraceSink* m_Trace;
    CAlbumGain* m_Album;
    bool m_AllCancelled = false;
    std::map<int, TrackReport> m_Pending;   // by job: the reading's report
    std::map<int, TrackReport> m_Reports;   // by track
};

} // namespace extraction
