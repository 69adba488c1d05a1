// Reading MusicBrainz's JSON answer for a disc id.
#include "lookup/MusicBrainzRelease.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace lookup {

namespace {

constexpr int kMaxText = 1000;   // no title or name of a release is longer

QString Text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    QString t = v.isString() ? v.toString() : v.isDouble() ? QString::number(v.toInteger()) : QString();
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    return t.left(kMaxText).trimmed();
}

// "A feat. B": each credited name with its join phrase.
QString Credit(const QJsonObject& o, QString* firstId = nullptr)
{
    QString text;
    const QJsonArray credits = o.value(QLatin1String("artist-credit")).toArray();
    for (const QJsonValue& c : credits) {
        const QJsonObject credit = c.toObject();
        text += credit.value(QLatin1String("name")).toString() + credit.value(QLatin1String("joinphrase")).toString();
        if (firstId && firstId->isEmpty())
            *firstId = Text(credit.value(QLatin1String("artist")).toObject(), "id");
    }
    QJsonObject holder;
    holder.insert(QLatin1String("t"), text);
    return Text(holder, "t");
}

// The medium that holds the disc id; the first when none names it.
int MediumOf(const QJsonArray& media, const QString& discId)
{
    for (qsizetype m = 0; m < media.size(); ++m)
        for (const QJsonValue& d : media[m].toObject().value(QLatin1String("discs")).toArray())
            if (d.toObject().value(QLatin1String("id")).toString() == discId)
                return static_cast<int>(m);
    return media.isEmpty() ? -1 : 0;
}

} // namespace

bool ParseMusicBrainzAnswer(const QByteArray& json, const QString& discId, std::vector<MbRelease>& releases,
                            QString* error)
{
    releases.clear();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (doc.isNull() || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("the answer is not MusicBrainz's JSON");
        return false;
    }
    const QJsonObject root = doc.object();
    const QJsonValue list = root.value(QLatin1String("releases"));
    if (!list.isArray()) {
        if (error)
            *error = QStringLiteral("the answer names no releases");
        return false;
    }
    for (const QJsonValue& v : list.toArray()) {
        const QJsonObject r = v.toObject();
        MbRelease release;
        release.Id = Text(r, "id");
        release.Title = Text(r, "title");
        release.Artist = Credit(r, &release.ArtistId);
        release.Date = Text(r, "date");
        release.Country = Text(r, "country");
        release.Barcode = Text(r, "barcode");
        const QJsonArray labels = r.value(QLatin1String("label-info")).toArray();
        if (!labels.isEmpty())
            release.CatalogNumber = Text(labels[0].toObject(), "catalog-number");
        const QJsonArray media = r.value(QLatin1String("media")).toArray();
        release.DiscCount = std::max<int>(1, static_cast<int>(media.size()));
        const int m = MediumOf(media, discId);
        if (m >= 0) {
            const QJsonObject medium = media[m].toObject();
            release.DiscNumber = medium.value(QLatin1String("position")).toInt(m + 1);
            for (const QJsonValue& t : medium.value(QLatin1String("tracks")).toArray()) {
                const QJsonObject track = t.toObject();
                const QJsonObject recording = track.value(QLatin1String("recording")).toObject();
                MbTrack x;
                x.Title = Text(track, "title");
                if (x.Title.isEmpty())
                    x.Title = Text(recording, "title");
                x.Artist = Credit(track);
                if (x.Artist.isEmpty())
                    x.Artist = Credit(recording);
                if (x.Artist.isEmpty())
                    x.Artist = release.Artist;
                x.RecordingId = Text(recording, "id");
                const QJsonArray isrcs = recording.value(QLatin1String("isrcs")).toArray();
                if (!isrcs.isEmpty() && isrcs[0].isString())
                    x.Isrc = isrcs[0].toString().left(12);
                release.Tracks.push_back(x);
                if (release.Tracks.size() >= 99)
                    break;
            }
        }
        releases.push_back(release);
    }
    return true;
}

QString ReleaseChoiceText(const MbRelease& r)
{
    QStringList parts{QStringLiteral("%1 / %2").arg(r.Artist, r.Title)};
    if (!r.Date.isEmpty())
        parts << r.Date;
    if (!r.Country.isEmpty())
        parts << r.Country;
    if (!r.Barcode.isEmpty())
        parts << QStringLiteral("barcode %1").arg(r.Barcode);
    if (!r.CatalogNumber.isEmpty())
        parts << QStringLiteral("catalogue %1").arg(r.CatalogNumber);
    parts << (r.DiscCount == 1 ? QStringLiteral("1 disc") : QStringLiteral("disc %1 of %2").arg(r.DiscNumber).arg(r.DiscCount));
    return parts.join(QStringLiteral(", "));
}

} // namespace lookup
