#pragma once
// The AccurateRip database for one disc: its response file from the user's
// cache folder ($XDG_CACHE_HOME/BRELLWICK/accuraterip/), else fetched from
// <AccurateRipUrl>/<a>/<b>/<c>/dBAR-<nnn>-<id1>-<id2>-<freedb>.bin in the
// background and kept in the cache, and the log's lines from it.
#include "lookup/AccurateRipResponse.h"
#include "lookup/HttpFetch.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace lookup {

struct AccurateRipDisc {
    int AudioTracks = 0;
    uint32_t Id1 = 0, Id2 = 0, FreedbId = 0;
};

// "dBAR-nnn-xxxxxxxx-xxxxxxxx-xxxxxxxx.bin"
QString AccurateRipFileName(const AccurateRipDisc& disc);
// "c/b/a/dBAR-...bin": the last three hex digits of id1, last first.
QString AccurateRipPath(const AccurateRipDisc& disc);
QString AccurateRipCacheDir();   // with a trailing '/'

class CAccurateRipLookup {
public:
    // Starts the lookup: from the cache when the disc's file is there,
    // else a request (none when lookups are off).
    explicit CAccurateRipLookup(const AccurateRipDisc& disc);

    using State = LookupState;
    // True when the answer is there (Wait then returns at once).
    bool Done() const { return m_State != State::Pending || !m_Request || m_Request->Done(); }
    // Waits for the answer (the request ends by its time-out).
    void Wait();
    // The same, handling the thread's events meanwhile (none of the user's
    // input), so a window stays painted.
    void WaitKeepingEvents();
    // Waits at most ms for the answer; true when it is there.
    bool WaitFor(int ms) { return Done() || m_Request->WaitFor(ms); }
    State GetState() const { return m_State; }
    QString Reason() const { return m_Reason; }
    const std::vector<AccurateRipRecord>& Records() const { return m_Records; }

    // The disc's line when the database gave no records ("AccurateRip
    // database: this disc is not in it"), else empty. Waits.
    QString DiscLine();
    // "  AccurateRip database: accurate (confidence N, v2)" or "not accurate
    // (best confidence N)" for the audio track index (from 0); empty when
    // the database gave no records. Waits.
    QString TrackLine(int index, uint32_t v1, uint32_t v2);

private:
    // Takes a response file; false when it holds no record of the disc.
    bool Take(const QByteArray& bytes);

    AccurateRipDisc m_Disc;
    std::shared_ptr<CHttpRequest> m_Request;
    State m_State = State::Pending;
    QString m_Reason;
    std::vector<AccurateRipRecord> m_Records;
};

} // namespace lookup
