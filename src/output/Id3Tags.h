#pragma once
// ID3v2.4 tags of an MP3 file a recording writes: title, artist, album (the
// disc's title), track "n/N" and the encoder, rendered through TagLib with
// room to spare and written at the file's start before the audio. Titles
// still at the program's defaults are left out, so a player shows its own
// "unknown" rather than ours.
#include <QByteArray>
#include <QString>

struct TOCInfo;

namespace output {

struct Mp3Tags {
    QString Title;        // the track's title
    QString Artist;       // the disc's artist
    QString Album;        // the disc's title
    int Track = 0;        // audio ordinal, 1-based; 0: no track number
    int TrackCount = 0;   // audio tracks on the disc
    // From a MusicBrainz release: Artist is then the track's own artist.
    QString AlbumArtist;  // TPE2
    QString Date;         // TDRC, "2001-05-01", "2001"
    QString Isrc;         // TSRC
    QString MbReleaseId, MbRecordingId, MbDiscId, MbAlbumArtistId;
};

// The tags of table-of-contents entry `index` (0-based): its title, the
// disc's artist and title, its audio ordinal over the audio tracks. The
// Whole CD entry gets the disc's fields only.
Mp3Tags Mp3TagsFor(const TOCInfo& toc, int index);

// "?", "Unknown Artist", "Unknown Title", "Title 01" ..., empty: texts the
// program fills in when it knows no title.
bool IsDefaultTitle(const QString& text);

// "KALVO <version>" and the encoder layer's and engine's versions.
QString EncoderText(unsigned layerMajor, unsigned layerMinor, unsigned engineMajor, unsigned engineMinor);

// The tag (default titles left out) with the encoder text, as the bytes that
// begin an MP3 file, padding included.
QByteArray RenderId3Tags(const Mp3Tags& tags, const QString& encoder);

// Writes the tags (default titles left out) and the encoder text into the
// MP3 file at path, replacing an ID3v2 tag it has. 0 on success, -1 when
// the file is not an MP3 file TagLib can open, -2 when it could not be saved.
int WriteId3Tags(const QString& path, const Mp3Tags& tags, const QString& encoder);

} // namespace output
