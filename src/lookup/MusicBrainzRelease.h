#pragma once
// The releases of a MusicBrainz disc id answer (JSON of /ws/2/discid/<id>
// with artist credits, recordings and ISRCs): per release what a person
// chooses by (artist, title, date, country, barcode, catalogue number,
// discs in the set) and the tracks of the disc's own medium.
#include <QByteArray>
#include <QString>
#include <vector>

namespace lookup {

struct MbTrack {
    QString Title;
    QString Artist;          // the track's artist credit
    QString RecordingId;
    QString Isrc;            // the recording's first ISRC
};

struct MbRelease {
    QString Id;
    QString Title;
    QString Artist;          // the release's artist credit
    QString ArtistId;        // of the first credited artist
    QString Date, Country, Barcode, CatalogNumber;
    int DiscCount = 1;       // media in the release
    int DiscNumber = 1;      // the position of the disc's medium
    std::vector<MbTrack> Tracks;
};

// True with the releases (none when the id is known but has no release);
// false with the reason when json is not such an answer.
bool ParseMusicBrainzAnswer(const QByteArray& json, const QString& discId, std::vector<MbRelease>& releases,
                            QString* error);

// "Artist / Title, 2001-05-01, GB, barcode 0123, catalogue ABC 1, 2 discs":
// one line of the choice between releases (the fields it has).
QString ReleaseChoiceText(const MbRelease& release);

} // namespace lookup
