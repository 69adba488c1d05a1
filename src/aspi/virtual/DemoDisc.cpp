// The built-in demo disc and generated discs. Their blocks are made when they
// are read, from the tracks' recipes, so a disc of any length takes a few
// kilobytes.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"

namespace aspi {

namespace {

constexpr double kRate = 44100.0;
constexpr uint32_t kSamplesPerBlock = 588;
constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxTracks = 99;
constexpr uint32_t kMaxBlocks = 90 * 60 * 75;   // the lead-out of a 90-minute disc

// sample(i) gives the left and right value of stereo sample i of the
// track's music. Called from the reading thread: it must not change state.
using SampleFn = std::function<void(uint32_t i, double* left, double* right)>;

struct TrackSpec {
    bool m_Audio = true;
    uint32_t m_Pregap = 0;
    bool m_PregapStored = true;
    uint32_t m_Blocks = 0;
    SampleFn m_Sample;             // audio
    std::string m_Label;           // data
    uint8_t m_Control = 0;
};

void PutSample(uint8_t* p, double v)
{
    const long s = std::lround(std::fmax(-32767.0, std::fmin(32767.0, v)));
    const auto u = static_cast<uint16_t>(static_cast<int16_t>(s));
    p[0] = static_cast<uint8_t>(u & 0xFF);
    p[1] = static_cast<uint8_t>(u >> 8);
}

// The blocks of a made disc, addressed by LBA * 2352: each block is made
// from its track's recipe when it is read.
class CGeneratedSource : public CSectorSource {
public:
    struct Track {
        uint32_t m_Index0 = 0;     // first block of the pregap (silence)
        uint32_t m_Start = 0;      // first block of the music or data
        uint32_t m_End = 0;        // first block after the track
        TrackSpec m_Spec;
    };
    explicit CGeneratedSource(std::vector<Track> tracks) : m_tracks(std::move(tracks)) {}

    bool Read(uint64_t offset, size_t bytes, uint8_t* out) const override
    {
        const uint64_t size = m_tracks.empty() ? 0 : uint64_t(m_tracks.back().m_End) * kBlockBytes;
        if (offset > size || bytes > size - offset)
            return false;
        while (bytes > 0) {
            const auto lba = static_cast<uint32_t>(offset / kBlockBytes);
            const auto within = static_cast<size_t>(offset % kBlockBytes);
            const size_t n = std::min(bytes, kBlockBytes - within);
            if (n == kBlockBytes) {
                MakeBlock(lba, out);
            } else {
                uint8_t block[kBlockBytes];
                MakeBlock(lba, block);
                std::memcpy(out, block + within, n);
            }
            out += n;
            offset += n;
            bytes -= n;
        }
        return true;
    }

private:
    void MakeBlock(uint32_t lba, uint8_t* out) const
    {
        auto it = std::upper_bound(m_tracks.begin(), m_tracks.end(), lba,
                                   [](uint32_t b, const Track& t) { return b < t.m_End; });
        if (it == m_tracks.end() || lba < it->m_Start) {
            std::memset(out, 0, kBlockBytes);   // a pregap
            return;
        }
        const TrackSpec& spec = it->m_Spec;
        if (!spec.m_Audio) {
            FillDataBlock(lba, spec.m_Label, out);
            return;
        }
        const uint32_t first = (lba - it->m_Start) * kSamplesPerBlock;
        for (uint32_t s = 0; s < kSamplesPerBlock; ++s) {
            double l = 0, r = 0;
            spec.m_Sample(first + s, &l, &r);
            PutSample(out + s * 4, l);
            PutSample(out + s * 4 + 2, r);
        }
    }

    std::vector<Track> m_tracks;
};

std::shared_ptr<CDiscImage> Build(const std::vector<TrackSpec>& specs)
{
    auto disc = std::make_shared<CDiscImage>();
    std::vector<CGeneratedSource::Track> made;
    std::vector<bool> gap;        // per segment: silence no source holds
    uint32_t lba = 0;
    uint32_t runStart = 0;        // first block of the current run the source holds
    auto closeRun = [&](uint32_t at) {
        if (at > runStart) {
            disc->m_Segments.push_back({runStart, at - runStart, nullptr, uint64_t(runStart) * kBlockBytes});
            gap.push_back(false);
        }
    };
    uint8_t number = 1;
    for (const TrackSpec& spec : specs) {
        CDiscTrack t;
        t.m_Number = number++;
        t.m_Audio = spec.m_Audio;
        t.m_Control = static_cast<uint8_t>(spec.m_Control | (spec.m_Audio ? 0x00 : 0x04));
        t.m_Index0 = lba;
        t.m_PregapStored = spec.m_PregapStored || spec.m_Pregap == 0;
        if (!spec.m_PregapStored && spec.m_Pregap > 0) {
            closeRun(lba);
            disc->m_Segments.push_back({lba, spec.m_Pregap, nullptr, 0});
            gap.push_back(true);
            runStart = lba + spec.m_Pregap;
        }
        lba += spec.m_Pregap;
        t.m_Start = lba;
        lba += spec.m_Blocks;
        made.push_back({t.m_Index0, t.m_Start, lba, spec});
        disc->m_Tracks.push_back(t);
    }
    closeRun(lba);
    auto source = std::make_shared<CGeneratedSource>(std::move(made));
    for (size_t i = 0; i < disc->m_Segments.size(); ++i)
        if (!gap[i])
            disc->m_Segments[i].m_Source = source;
    disc->m_LeadOut = lba;
    return disc;
}

// A note of the demo music: a few harmonics with a short attack and a
// release that ends in silence.
double Note(double freq, double t, double length)
{
    if (t < 0 || t >= length)
        return 0;
    const double attack = 0.012, release = 0.08;
    double env = 1.0;
    if (t < attack)
        env = t / attack;
    else if (t > length - release)
        env = (length - t) / release;
    env *= std::exp(-1.8 * t);
    const double w = 2 * kPi * freq * t;
    return env * (std::sin(w) + 0.45 * std::sin(2 * w) + 0.2 * std::sin(3 * w));
}

double Midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Music of lead-in blocks of silence, the notes (beat seconds each, a
// negative note holds the previous one a further beat), a tail of silence.
TrackSpec Melody(const std::vector<int>& notes, double beat, int fifth, double pan)
{
    const uint32_t silence = 40;
    const double musicSeconds = beat * notes.size();
    const auto musicBlocks = static_cast<uint32_t>(std::ceil(musicSeconds * 75));
    TrackSpec spec;
    spec.m_Blocks = silence + musicBlocks + silence;
    // The notes as they sound, worked out once: a block is made from the
    // few that sound in it (a note that is silent adds nothing to the sum).
    struct Sounding {
        double m_Start, m_Length, m_Freq, m_FifthFreq;
    };
    std::vector<Sounding> sounding;
    for (size_t n = 0; n < notes.size(); ++n) {
        if (notes[n] < 0)
            continue;
        size_t len = 1;
        while (n + len < notes.size() && notes[n + len] < 0)
            ++len;
        sounding.push_back({beat * n, beat * len, Midi(notes[n]), fifth ? Midi(notes[n] + fifth) : 0.0});
    }
    spec.m_Sample = [sounding, fifth, pan, musicSeconds](uint32_t i, double* l, double* r) {
        const double t = i / kRate - silence / 75.0;
        if (t < 0 || t >= musicSeconds)
            return;
        double v = 0;
        for (const Sounding& s : sounding) {
            const double at = t - s.m_Start;
            if (at < 0 || at >= s.m_Length)
                continue;
            v += Note(s.m_Freq, at, s.m_Length);
            if (fifth)
                v += 0.6 * Note(s.m_FifthFreq, at, s.m_Length);
        }
        v *= 7000;
        *l = v * (1 - pan);
        *r = v * (1 + pan);
    };
    return spec;
}

TrackSpec DataTrack(uint32_t blocks, const std::string& label)
{
    TrackSpec spec;
    spec.m_Audio = false;
    spec.m_Pregap = kSessionGap;
    spec.m_PregapStored = false;
    spec.m_Blocks = blocks;
    spec.m_Label = label;
    return spec;
}

} // namespace

DiscPtr MakeDemoDisc(bool withDataTrack)
{
    std::vector<TrackSpec> specs;
    specs.push_back(Melody({60, 62, 64, 65, 67, 69, 71, 72}, 0.4, 0, 0.0));          // a scale
    specs.push_back(Melody({60, 60, 67, 67, 69, 69, 67, -1}, 0.4, 0, -0.3));         // twinkle, twinkle
    TrackSpec joy = Melody({64, 64, 65, 67, 67, 65, 64, 62, 60, 60, 62, 64}, 0.3, -5, 0.3);
    joy.m_Pregap = 75;                                                               // one second of INDEX 00
    specs.push_back(joy);
    specs.push_back(Melody({60, 62, 64, 60, 60, 62, 64, 60}, 0.35, 7, 0.0));         // frere jacques, in fifths
    if (withDataTrack)
        specs.push_back(DataTrack(300, "KALVO DEMO DISC - DATA TRACK - "));
    std::shared_ptr<CDiscImage> disc = Build(specs);
    // CD-Text; the performer repeats on every track, as on most discs
    disc->m_Title = "KALVO Demo Disc";
    disc->m_Performer = "The Synthetic Players";
    const char* titles[] = {"A Scale", "Twinkle, Twinkle", "Ode to Joy", "Fr\xC3\xA8re Jacques", "Data"};
    for (size_t i = 0; i < disc->m_Tracks.size(); ++i) {
        disc->m_Tracks[i].m_Title = titles[i];
        if (disc->m_Tracks[i].m_Audio)
            disc->m_Tracks[i].m_Performer = disc->m_Performer;
    }
    disc->m_Name = "built-in demo disc";
    return disc;
}

std::string GeneratedDiscProblem(int64_t audioTracks, uint64_t blocksPerTrack, uint64_t dataBlocks)
{
    if (audioTracks < 1 || blocksPerTrack == 0)
        return "has no audio";
    const int64_t tracks = audioTracks + (dataBlocks ? 1 : 0);
    if (tracks > kMaxTracks)
        return "has " + std::to_string(tracks) + " tracks; a disc holds at most 99";
    uint64_t blocks = 0;
    const bool huge = __builtin_mul_overflow(blocksPerTrack, static_cast<uint64_t>(audioTracks), &blocks)
        || (dataBlocks && (__builtin_add_overflow(blocks, dataBlocks, &blocks)
                           || __builtin_add_overflow(blocks, uint64_t(kSessionGap), &blocks)));
    if (huge)
        return "lasts far longer than 90 minutes; a disc holds at most 90";
    if (blocks > kMaxBlocks)
        return "lasts " + std::to_string((blocks + 4499) / 4500) + " minutes; a disc holds at most 90";
    return std::string();
}

DiscPtr MakeGeneratedDisc(int audioTracks, uint32_t blocksPerTrack, uint32_t dataBlocks)
{
    if (!GeneratedDiscProblem(audioTracks, blocksPerTrack, dataBlocks).empty())
        return nullptr;
    std::vector<TrackSpec> specs;
    for (int n = 0; n < audioTracks; ++n) {
        TrackSpec spec;
        spec.m_Blocks = blocksPerTrack;
        const double freq = 220.0 * std::pow(2.0, n / 12.0);
        spec.m_Sample = [freq](uint32_t i, double* l, double* r) {
            *l = *r = 6000 * std::sin(2 * kPi * freq * (i / kRate));
        };
        specs.push_back(spec);
    }
    if (dataBlocks)
        specs.push_back(DataTrack(dataBlocks, "KALVO GENERATED DISC - DATA TRACK - "));
    std::shared_ptr<CDiscImage> disc = Build(specs);
    // Named as virtual-drives.ini asks for it, so two of them tell apart.
    std::string name = "generated:";
    name += std::to_string(audioTracks);
    name += ':';
    name += std::to_string(blocksPerTrack / 75);
    if (dataBlocks) {
        name += ':';
        name += std::to_string(dataBlocks / 75);
    }
    disc->m_Name = name;
    return disc;
}

} // namespace aspi
