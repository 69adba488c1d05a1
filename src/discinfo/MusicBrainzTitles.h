#pragma once
// Titles and tags from a MusicBrainz release, for a disc the CD player
// database has no section for. They stand in the table of contents only;
// cdplayer.ini gets them when the user keeps them (Edit CD-Info's OK,
// kalvo-rip --store-titles).
#include "lookup/MusicBrainzRelease.h"
#include "output/Id3Tags.h"
#include "scsi/Toc.h"

// The disc's MusicBrainz id from its table of contents (a Whole CD entry is
// left out); empty when it has none.
QString MusicBrainzDiscIdOf(const TOCInfo& toc);

// The release's artist and title, and each audio entry's title in disc
// order (cut to the database's 49 characters). True when it gave a title.
bool ApplyMusicBrainzRelease(TOCInfo& toc, const lookup::MbRelease& release);

// The release's fields for the tags of the audio track audioIndex (from 0):
// the track's artist, the album artist, the date, the ISRC and the ids.
void AddMusicBrainzTags(output::Mp3Tags& tags, const lookup::MbRelease& release, int audioIndex, const QString& discId);
