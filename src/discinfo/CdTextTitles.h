#pragma once
// Titles from the disc itself: the CD-Text a drive reported stands in for
// the CD player database when the database knows nothing of the disc. A
// section in the database always wins.
#include "scsi/CdText.h"
#include "scsi/Toc.h"

enum class TitleSource { Database, MusicBrainz, CdText, None };

// Puts the CD-Text's disc performer and title into Artist and Title and each
// audio entry's track title into its title (entry i is track i + 1), where
// the CD-Text has them; the rest stays as it is. Control characters become
// blanks, texts are cut to the database's 49 characters. True when it gave
// at least one text.
bool ApplyCdText(TOCInfo& toc, const CdTextInfo& text);

// LookupDiscInfo, then ApplyCdText when the database has no titles for the
// disc. Returns LookupDiscInfo's count; source tells where the titles came from.
int LookupTitles(TOCInfo& toc, const CdTextInfo& text, TitleSource& source);

// The trace line that tells it.
const char* TitleSourceLine(TitleSource source);
