// Fetching, caching and reading the AccurateRip response of a disc.
#include "lookup/AccurateRipLookup.h"

#include "platform/AtomicFile.h"
#include "settings/SettingsTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace lookup {

namespace {

constexpr qint64 kMaxCachedBytes = 1024 * 1024;

QString Hex8(uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')); }

} // namespace

QString AccurateRipFileName(const AccurateRipDisc& disc)
{
    return QStringLiteral("dBAR-%1-%2-%3-%4.bin")
        .arg(disc.AudioTracks, 3, 10, QLatin1Char('0'))
        .arg(Hex8(disc.Id1), Hex8(disc.Id2), Hex8(disc.FreedbId));
}

QString AccurateRipPath(const AccurateRipDisc& disc)
{
    const QString id1 = Hex8(disc.Id1);
    return QStringLiteral("%1/%2/%3/").arg(id1[7]).arg(id1[6]).arg(id1[5]) + AccurateRipFileName(disc);
}

QString AccurateRipCacheDir()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/BRELLWICK/accuraterip/");
}

CAccurateRipLookup::CAccurateRipLookup(const AccurateRipDisc& disc) : m_Disc(disc)
{
    QFile cached(AccurateRipCacheDir() + AccurateRipFileName(disc));
    if (cached.open(QIODevice::ReadOnly) && cached.size() <= kMaxCachedBytes && Take(cached.readAll())) {
        m_State = State::Found;
        return;
    }
    QString base = settings::AccurateRipUrl.Read().trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    m_Request = CHttpRequest::Get(QUrl(base + QLatin1Char('/') + AccurateRipPath(disc)));
}

bool CAccurateRipLookup::Take(const QByteArray& bytes)
{
    std::vector<AccurateRipRecord> all;
    std::string why;
    if (!ParseAccurateRipResponse(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()),
                                  all, &why)) {
        m_Reason = QString::fromStdString(why);
        return false;
    }
    m_Records.clear();
    for (AccurateRipRecord& r : all)
        if (r.TrackCount == m_Disc.AudioTracks && r.Id1 == m_Disc.Id1 && r.Id2 == m_Disc.Id2 &&
            r.FreedbId == m_Disc.FreedbId)
            m_Records.push_back(std::move(r));
    if (m_Records.empty())
        m_Reason = QStringLiteral("the response holds no record of this disc");
    return !m_Records.empty();
}

void CAccurateRipLookup::Wait()
{
    if (m_State != State::Pending)
        return;
    const HttpAnswer& a = m_Request->Wait();
    m_State = StateOfAnswer(a, &m_Reason);
    if (m_State == State::Pending) {
        m_State = Take(a.Body) ? State::Found : State::BadAnswer;
        // kept for verify and the next rip; a cache that can't be written only costs a request
        if (m_State == State::Found)
            platform::ReplaceFileAtomically(AccurateRipCacheDir() + AccurateRipFileName(m_Disc), a.Body);
    }
    m_Request.reset();
}

void CAccurateRipLookup::WaitKeepingEvents()
{
    while (!WaitFor(20))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    Wait();
}

QString CAccurateRipLookup::DiscLine()
{
    Wait();
    switch (m_State) {
    case State::Off:
        return QStringLiteral("AccurateRip database: not asked (lookups are off)");
    case State::NotInDatabase:
        return QStringLiteral("AccurateRip database: this disc is not in it");
    case State::NotReached:
        return QStringLiteral("AccurateRip database: not reached (%1)").arg(m_Reason);
    case State::BadAnswer:
        return QStringLiteral("AccurateRip database: a bad answer (%1)").arg(m_Reason);
    case State::Pending:
    case State::Found:
        break;
    }
    return QString();
}

QString CAccurateRipLookup::TrackLine(int index, uint32_t v1, uint32_t v2)
{
    Wait();
    if (m_State != State::Found)
        return QString();
    const AccurateRipMatch m = MatchAccurateRip(m_Records, index, v1, v2);
    return m.Accurate ? QStringLiteral("  AccurateRip database: accurate (confidence %1, v%2)").arg(m.Confidence).arg(m.Version)
                      : QStringLiteral("  AccurateRip database: not accurate (best confidence %1)").arg(m.Confidence);
}

} // namespace lookup
