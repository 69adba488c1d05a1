#pragma once
// The ids other databases give a disc, from its table of contents: the
// MusicBrainz disc id (and the address where a new one is submitted) and
// the CTDB TOC id. Both count only the disc's audio session: a data track
// after the audio (an enhanced CD) is left out, and the audio then ends
// 11400 blocks before it (the lead-out and lead-in between the sessions).
#include <QString>
#include <cstdint>
#include <vector>

namespace lookup {

struct TocTrack {
    uint32_t Lba = 0;     // start, from 0
    bool Audio = true;
};

struct LookupIds {
    QString MusicBrainzId;      // 28 characters; empty when the TOC can't make one
    QString MusicBrainzSubmitUrl;
    QString CtdbTocId;
};

// tracks in disc order, leadOutLba the disc's lead-out (after a data
// session too).
LookupIds ComputeLookupIds(const std::vector<TocTrack>& tracks, uint32_t leadOutLba);

} // namespace lookup
