#include "output/ReplayGain.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace output {

namespace {

constexpr unsigned kChannels = 2;
constexpr unsigned long kSampleRate = 44100;
constexpr size_t kFrameBytes = 4;

// Integrated loudness below this is silence as far as the gain goes.
bool Measurable(double lufs) { return std::isfinite(lufs); }

} // namespace

CLoudnessMeter::CLoudnessMeter()
    : m_state(ebur128_init(kChannels, kSampleRate, EBUR128_MODE_I | EBUR128_MODE_SAMPLE_PEAK))
{
}

CLoudnessMeter::~CLoudnessMeter()
{
    if (m_state)
        ebur128_destroy(&m_state);
}

void CLoudnessMeter::Add(const void* pcm, size_t bytes)
{
    if (!m_state)
        return;
    short samples[2 * 2048];
    const auto* p = static_cast<const unsigned char*>(pcm);
    size_t frames = bytes / kFrameBytes;
    while (frames > 0) {
        const size_t n = std::min<size_t>(frames, sizeof(samples) / sizeof(samples[0]) / kChannels);
        for (size_t i = 0; i < n * kChannels; ++i)
            samples[i] = static_cast<short>(p[2 * i] | (p[2 * i + 1] << 8));
        if (ebur128_add_frames_short(m_state, samples, n) != EBUR128_SUCCESS) {
            ebur128_destroy(&m_state);
            return;
        }
        p += n * kFrameBytes;
        frames -= n;
        m_frames += n;
    }
}

ReplayGain CLoudnessMeter::Track() const
{
    ReplayGain g;
    double lufs = 0;
    if (!m_state || m_frames == 0 || ebur128_loudness_global(m_state, &lufs) != EBUR128_SUCCESS)
        return g;
    double peak = 0;
    for (unsigned c = 0; c < kChannels; ++c) {
        double p = 0;
        if (ebur128_sample_peak(m_state, c, &p) == EBUR128_SUCCESS)
            peak = std::max(peak, p);
    }
    g.Known = true;
    // A silent track has no loudness to match: it is left as it is.
    g.TrackGain = Measurable(lufs) ? kReplayGainReference - lufs : 0.0;
    g.TrackPeak = peak;
    return g;
}

void CLoudnessMeter::SetAlbum(const std::vector<const CLoudnessMeter*>& meters, std::vector<ReplayGain*>& gains)
{
    std::vector<ebur128_state*> states;
    double peak = 0;
    for (const CLoudnessMeter* m : meters) {
        if (!m || !m->m_state || m->m_frames == 0)
            continue;
        states.push_back(m->m_state);
        peak = std::max(peak, m->Track().TrackPeak);
    }
    double lufs = 0;
    if (states.empty() || ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) != EBUR128_SUCCESS)
        return;
    for (ReplayGain* g : gains) {
        if (!g || !g->Known)
            continue;
        g->AlbumKnown = true;
        g->AlbumGain = Measurable(lufs) ? kReplayGainReference - lufs : 0.0;
        g->AlbumPeak = peak;
    }
}

QString GainText(double gain) { return QString::asprintf("%.2f dB", std::abs(gain) < 0.005 ? 0.0 : gain); }

QString PeakText(double peak) { return QString::asprintf("%.6f", peak); }

} // namespace output
