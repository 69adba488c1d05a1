#pragma once
// ReplayGain 2.0 of recorded tracks and of the album they make: the
// integrated loudness (EBU R 128, through libebur128) against the -18 LUFS
// reference, and the sample peak, measured on the audio as it is read.
#include <ebur128.h>

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace output {

struct ReplayGain {
    bool Known = false;        // false: nothing measured (or the meter failed)
    double TrackGain = 0;      // dB
    double TrackPeak = 0;      // 1.0 = full scale
    bool AlbumKnown = false;
    double AlbumGain = 0;
    double AlbumPeak = 0;
};

constexpr double kReplayGainReference = -18.0;   // LUFS

class CLoudnessMeter {
public:
    CLoudnessMeter();
    ~CLoudnessMeter();
    CLoudnessMeter(const CLoudnessMeter&) = delete;
    CLoudnessMeter& operator=(const CLoudnessMeter&) = delete;

    // Whole sample frames of 44100 Hz 16-bit stereo, in order.
    void Add(const void* pcm, size_t bytes);
    // The track's gain and peak; Known false when no audio was measured.
    ReplayGain Track() const;
    // Fills the album fields of every track's gain from the meters of the
    // album (those that measured audio).
    static void SetAlbum(const std::vector<const CLoudnessMeter*>& meters, std::vector<ReplayGain*>& gains);

private:
    ebur128_state* m_state = nullptr;
    uint64_t m_frames = 0;
};

// "-6.52 dB" and "0.988525": the texts the tags hold.
QString GainText(double gain);
QString PeakText(double peak);

} // namespace output
