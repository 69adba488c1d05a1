#include "extraction/AlbumGain.h"

#include "output/VorbisTags.h"

namespace extraction {

void CAlbumGain::Add(const QString& path, std::unique_ptr<output::CLoudnessMeter> meter)
{
    if (meter)
        m_Tracks.push_back({path, std::move(meter)});
}

QStringList CAlbumGain::Write()
{
    std::vector<const output::CLoudnessMeter*> meters;
    std::vector<output::ReplayGain> gains;
    for (const Track& t : m_Tracks) {
        meters.push_back(t.Meter.get());
        gains.push_back(t.Meter->Track());
    }
    std::vector<output::ReplayGain*> targets;
    for (output::ReplayGain& g : gains)
        targets.push_back(&g);
    output::CLoudnessMeter::SetAlbum(meters, targets);
    QStringList failed;
    for (size_t i = 0; i < m_Tracks.size(); ++i)
        if (output::WriteReplayGainTags(m_Tracks[i].Path, gains[i]) != 0)
            failed << m_Tracks[i].Path;
    m_Tracks.clear();
    return failed;
}

} // namespace extraction
