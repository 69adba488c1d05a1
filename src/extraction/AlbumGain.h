#pragma once
// The album's ReplayGain of a recording of several tracks: the meters of
// the tracks' MP3 and FLAC files, kept until the last track is done, then
// the album gain and peak written into every one of those files.
#include "output/ReplayGain.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace extraction {

class CAlbumGain {
public:
    void Add(const QString& path, std::unique_ptr<output::CLoudnessMeter> meter);
    int Tracks() const { return static_cast<int>(m_Tracks.size()); }
    // Writes track and album gain into each file; the files whose tags
    // could not be written are returned.
    QStringList Write();

private:
    struct Track {
        QString Path;
        std::unique_ptr<output::CLoudnessMeter> Meter;
    };
    std::vector<Track> m_Tracks;
};

} // namespace extraction
