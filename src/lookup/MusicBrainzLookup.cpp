// The MusicBrainz request for a disc id and its answer.
#include "lookup/MusicBrainzLookup.h"

#include "lookup/LookupSwitch.h"
#include "settings/SettingsTable.h"

namespace lookup {

namespace {
constexpr int kMinIntervalMs = 1000;   // the service's rate limit
}

CMusicBrainzLookup::CMusicBrainzLookup(const QString& discId) : m_DiscId(discId)
{
    if (!LookupsEnabled()) {
        m_State = State::Off;
        return;
    }
    QString base = settings::MusicBrainzUrl.Read().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // a disc id is base64 with '.', '_' and '-': nothing in it changes the address
    for (const QChar c : discId)
        if (!c.isLetterOrNumber() && c != QLatin1Char('.') && c != QLatin1Char('_') && c != QLatin1Char('-')) {
            m_State = State::BadAnswer;
            m_Reason = QStringLiteral("not a disc id: %1").arg(discId);
            return;
        }
    m_Request = CHttpRequest::Get(
        QUrl(base + QStringLiteral("/ws/2/discid/") + discId + QStringLiteral("?inc=artist-credits+recordings+isrcs&fmt=json")),
        kMinIntervalMs);
}

void CMusicBrainzLookup::Wait()
{
    if (m_State != State::Pending)
        return;
    const HttpAnswer& a = m_Request->Wait();
    m_State = StateOfAnswer(a, &m_Reason);
    if (m_State == State::Pending) {
        if (!ParseMusicBrainzAnswer(a.Body, m_DiscId, m_Releases, &m_Reason))
            m_State = State::BadAnswer;
        else
            m_State = m_Releases.empty() ? State::NotInDatabase : State::Found;
    }
    m_Request.reset();
}

QString CMusicBrainzLookup::FailureLine() const
{
    switch (m_State) {
    case State::NotInDatabase:
        return QStringLiteral("MusicBrainz: no release of this disc");
    case State::NotReached:
        return QStringLiteral("MusicBrainz: not reached (%1)").arg(m_Reason);
    case State::BadAnswer:
        return QStringLiteral("MusicBrainz: a bad answer (%1)").arg(m_Reason);
    case State::Pending:
    case State::Off:
    case State::Found:
        break;
    }
    return QString();
}

} // namespace lookup
