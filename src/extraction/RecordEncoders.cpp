#include "extraction/RecordEncoders.h"

#include "extraction/AlbumGain.h"
#include "extraction/EncodingProgressDlg.h"

namespace extraction {

CRecordEncoders::CRecordEncoders(int workers, platform::ITraceSink* trace, CAlbumGain* album)
    : m_Pool(workers), m_Trace(trace), m_Album(album)
{
}

void CRecordEncoders::TrackRead(int job, int result, const TrackReport& report)
{
    if (job != 0 && result >= 0)
        m_Pending[job] = report;
    else
        m_Reports[report.Track] = report;   // a job stopped while reading is cancelled already
}

void CRecordEncoders::CancelAll()
{
    m_AllCancelled = true;
    m_Pool.CancelAll();
}

void CRecordEncoders::Collect()
{
    for (CEncoderPool::Result& r : m_Pool.TakeFinished()) {
        const auto pending = m_Pending.find(r.Id);
        if (pending == m_Pending.end())
            continue;
        const int track = pending->second.Track;
        m_Pending.erase(pending);
        m_Reports[track] = r.Report;
        const QByteArray path = r.Job->Path().toUtf8();
        const char* format = r.Job->Flac() ? "FLAC" : "MP3";
        if (!r.Job->TagProblem().isEmpty())
            platform::TraceTo(m_Trace, "%s", r.Job->TagProblem().toUtf8().constData());
        if (r.Status == 1) {
            platform::TraceTo(m_Trace, "Track#%02i: %s encoding successfully: %s", track, format, path.constData());
            if (m_Album)
                m_Album->Add(r.Job->Path(), r.Job->TakeMeter());
            continue;
        }
        const char* line = RecordStatusLine(r.Status == kRecordCancel && m_AllCancelled ? kRecordCancelAll : r.Status);
        platform::TraceTo(m_Trace, "Track#%02i: %s, %s removed", track, line ? line : "Record stopped", path.constData());
        if (!r.Job->ErrorText().isEmpty())
            platform::TraceTo(m_Trace, "Track#%02i: %s", track, r.Job->ErrorText().toUtf8().constData());
    }
}

void CRecordEncoders::Finish(QWidget* parent, bool cancelAll)
{
    if (cancelAll)
        CancelAll();
    Collect();
    if (!m_Pool.Wait(0)) {
        CEncodingProgressDlg dlg;
        dlg.Create(parent);
        while (!m_Pool.Wait(0)) {
            Collect();
            if (!m_Pending.empty()) {
                // The jobs end in any order; the oldest one left is shown and is the one Cancel stops.
                const auto oldest = m_Pending.begin();
                dlg.Show(oldest->second.Track, m_Pool.GetStatus());
                const int cancel = dlg.PollCancel();
                if (cancel == kRecordCancelAll)
                    CancelAll();
                else if (cancel == kRecordCancel)
                    m_Pool.Cancel(oldest->first);
            }
            m_Pool.Wait(50);
        }
        dlg.DestroyWindow();
    }
    Collect();
}

} // namespace extraction
