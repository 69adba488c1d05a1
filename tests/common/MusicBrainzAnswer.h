#pragma once
// MusicBrainz disc id answers in the shape the web service gives them
// (fmt=json, inc=artist-credits+recordings+isrcs), built for the tests.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <vector>

struct MbTestTrack {
    QString title;
    QString artist;   // empty: the release's artist
    QString isrc;
};

struct MbTestRelease {
    QString id, title, artist, date, country, barcode;
    std::vector<MbTestTrack> tracks;
    int media = 1;    // the disc is the first medium
};

inline QJsonArray MbCredit(const QString& name)
{
    return QJsonArray{QJsonObject{{"name", name}, {"joinphrase", ""},
                                  {"artist", QJsonObject{{"id", "artist-" + name.toLower()}, {"name", name}}}}};
}

inline QByteArray MbAnswer(const QString& discId, const std::vector<MbTestRelease>& releases)
{
    QJsonArray list;
    for (const MbTestRelease& r : releases) {
        QJsonArray tracks;
        int n = 0;
        for (const MbTestTrack& t : r.tracks) {
            ++n;
            const QString artist = t.artist.isEmpty() ? r.artist : t.artist;
            QJsonArray isrcs;
            if (!t.isrc.isEmpty())
                isrcs.append(t.isrc);
            tracks.append(QJsonObject{
                {"id", QString("track-%1-%2").arg(r.id).arg(n)}, {"position", n}, {"number", QString::number(n)},
                {"title", t.title}, {"length", 2000}, {"artist-credit", MbCredit(artist)},
                {"recording", QJsonObject{{"id", QString("recording-%1-%2").arg(r.id).arg(n)}, {"title", t.title},
                                          {"isrcs", isrcs}, {"artist-credit", MbCredit(artist)}}}});
        }
        QJsonArray media{QJsonObject{{"position", 1}, {"format", "CD"}, {"track-count", n},
                                     {"discs", QJsonArray{QJsonObject{{"id", discId}, {"sectors", 600}}}},
                                     {"tracks", tracks}}};
        for (int m = 2; m <= r.media; ++m)
            media.append(QJsonObject{{"position", m}, {"format", "CD"}, {"track-count", 0}, {"discs", QJsonArray{}},
                                     {"tracks", QJsonArray{}}});
        list.append(QJsonObject{{"id", r.id}, {"title", r.title}, {"date", r.date}, {"country", r.country},
                                {"barcode", r.barcode}, {"status", "Official"}, {"artist-credit", MbCredit(r.artist)},
                                {"media", media}});
    }
    return QJsonDocument(QJsonObject{{"id", discId}, {"sectors", 600}, {"offset-count", 3}, {"releases", list}}).toJson();
}
