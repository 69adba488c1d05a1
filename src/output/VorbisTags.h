#pragma once
// The Vorbis comments of a recorded FLAC file, through TagLib: the fields
// of the MP3 tags (title, artist, album, track number and count, encoder)
// under their Vorbis names, and the ReplayGain fields.
#include "output/Id3Tags.h"
#include "output/ReplayGain.h"

#include <QString>

namespace output {

// "KALVO <version>, libFLAC <version>".
QString FlacEncoderText();

// Writes the tags (default titles left out) and the encoder text into the
// FLAC file at path, replacing the fields of the same names. 0 on success,
// -1 when the file is not a FLAC file TagLib can open, -2 when it could
// not be saved.
int WriteVorbisTags(const QString& path, const Mp3Tags& tags, const QString& encoder);

// The REPLAYGAIN_* fields of gain (those known) into the FLAC or MP3 file
// at path: Vorbis comments in a FLAC file, TXXX frames in the ID3v2 tag
// of an MP3 file. 0 on success, -1 / -2 as above.
int WriteReplayGainTags(const QString& path, const ReplayGain& gain);

} // namespace output
