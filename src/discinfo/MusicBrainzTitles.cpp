// A MusicBrainz release's titles in the table of contents, and its tags.
#include "discinfo/MusicBrainzTitles.h"

#include "discinfo/DiscInfo.h"
#include "lookup/DiscIds.h"

#include <vector>

QString MusicBrainzDiscIdOf(const TOCInfo& toc)
{
    std::vector<lookup::TocTrack> tracks;
    int leadOut = 0;
    for (int i = 0; i < toc.TrackCount(); ++i) {
        const TOCEntry& e = toc.Entries[i];
        if (e.Number == kWholeCdNumber)
            break;
        tracks.push_back({static_cast<uint32_t>(std::max(0, e.Start.GetFrames() - kLbaOffset)), e.Audio != 0});
        leadOut = e.End.GetFrames() + 1 - kLbaOffset;
    }
    const int count = toc.TrackCount();
    if (count > 0 && toc.Entries[count - 1].Number != kWholeCdNumber)
        leadOut = toc.Entries[count].Start.GetFrames() - kLbaOffset;
    if (tracks.empty() || leadOut <= 0)
        return QString();
    return lookup::ComputeLookupIds(tracks, static_cast<uint32_t>(leadOut)).MusicBrainzId;
}

bool ApplyMusicBrainzRelease(TOCInfo& toc, const lookup::MbRelease& release)
{
    bool any = false;
    auto put = [&](QString& field, const QString& text) {
        if (text.isEmpty())
            return;
        field = CutToChars(text, kMaxTitleChars);
        any = true;
    };
    put(toc.Artist, release.Artist);
    put(toc.Title, release.Title);
    size_t n = 0;
    for (int i = 0; i < toc.TrackCount(); ++i) {
        TOCEntry& e = toc.Entries[i];
        if (!e.Audio || e.Number == kWholeCdNumber)
            continue;
        if (n < release.Tracks.size())
            put(e.Title, release.Tracks[n].Title);
        ++n;
    }
    return any;
}

void AddMusicBrainzTags(output::Mp3Tags& tags, const lookup::MbRelease& release, int audioIndex, const QString& discId)
{
    tags.AlbumArtist = release.Artist;
    tags.Date = release.Date;
    tags.MbReleaseId = release.Id;
    tags.MbDiscId = discId;
    tags.MbAlbumArtistId = release.ArtistId;
    if (audioIndex < 0 || static_cast<size_t>(audioIndex) >= release.Tracks.size())
        return;
    const lookup::MbTrack& t = release.Tracks[static_cast<size_t>(audioIndex)];
    if (!t.Artist.isEmpty())
        tags.Artist = t.Artist;
    if (!t.Title.isEmpty())
        tags.Title = t.Title;   // the whole title, the entry's may be cut
    tags.Isrc = t.Isrc;
    tags.MbRecordingId = t.RecordingId;
}
