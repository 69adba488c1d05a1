#pragma once
// A disc id looked up in MusicBrainz
// (<MusicBrainzUrl>/ws/2/discid/<id>?inc=artist-credits+recordings+isrcs&fmt=json),
// in the background, at most one request a second.
#include "lookup/HttpFetch.h"
#include "lookup/MusicBrainzRelease.h"

#include <QString>
#include <memory>
#include <vector>

namespace lookup {

class CMusicBrainzLookup {
public:
    // Starts the request; none when lookups are off (Done at once).
    explicit CMusicBrainzLookup(const QString& discId);

    using State = LookupState;
    bool Done() const { return m_State != State::Pending || !m_Request || m_Request->Done(); }
    // Waits for the answer (the request ends by its time-out).
    void Wait();
    State GetState() const { return m_State; }
    const std::vector<MbRelease>& Releases() const { return m_Releases; }
    QString DiscId() const { return m_DiscId; }
    // Why there is no release, in one line ("MusicBrainz: not reached
    // (...)"); empty when releases came or lookups are off.
    QString FailureLine() const;

private:
    QString m_DiscId;
    std::shared_ptr<CHttpRequest> m_Request;
    State m_State = State::Pending;
    QString m_Reason;
    std::vector<MbRelease> m_Releases;
};

} // namespace lookup
