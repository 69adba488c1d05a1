#pragma once
// Tags an MP3 file and checks that they went in: TagLib does not tell a
// write that failed (a full disk, a file-size limit), so the file is read
// again and must hold the new tag followed by the same audio.
#include "output/Id3Tags.h"

#include <QString>

namespace output {

// 0, or -1 with the reason in *why (the file is then not to be kept).
int TagMp3File(const QString& path, const Mp3Tags& tags, const QString& encoder, QString* why);

} // namespace output
