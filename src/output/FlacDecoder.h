#pragma once
// A FLAC file of CD audio read back whole through libFLAC: the audio of a
// FLAC rip, decoded to the bytes the disc's blocks hold.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace output {

// Decodes path from its start to its end, handing on the audio as
// little-endian 16-bit stereo bytes, piece by piece. The sample frames
// decoded when the file is 44.1 kHz 16-bit stereo of the length its header
// gives, decoded without an error and matching its MD5 signature; -1 for
// anything else.
int64_t DecodeFlacFile(const QString& path, const std::function<void(const uint8_t* pcm, size_t bytes)>& audio);

} // namespace output
