#pragma once
// Going on with an interrupted rip: a track file an earlier run left under
// its final name is whole (files only get their names when complete), so
// it is kept when it is the track's. Its report is built again as the
// recording would have made it: a WAV file gives the checksums from its
// data, a FLAC file from its decoded audio; an MP3 file, which cannot give
// the audio back, has the track read from the disc once more for them.
#include "extraction/TrackExtractor.h"

#include <QString>

class AspiDevice;

namespace extraction {

enum class Kept {
    None,      // nothing under the name
    Whole,     // the track's complete file: kept, report filled in
    Foreign,   // something else: never replaced
};

// track is 1-based; the whole track is meant. fromWav: the MP3 was made
// from a WAV file (its audio trimmed as the WAV writer trims).
Kept KeepWav(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, uint8_t track, const QString& path,
             TrackReport& report);
Kept KeepMp3(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, uint8_t track, const QString& path,
             bool fromWav, TrackReport& report);
// A FLAC file is the track's when it decodes, its MD5 signature matching,
// to exactly the track's samples as CD audio, and its tags (when it has
// them) name KALVO as its encoder and no other track.
Kept KeepFlac(const TOCInfo& toc, uint8_t track, const QString& path, TrackReport& report);

} // namespace extraction
