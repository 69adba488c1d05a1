// ReplayGain against ffmpeg's ebur128 filter, the reference this machine
// has: three different tracks and the album of them, gain and peak within
// 0.1 dB (ffmpeg prints a tenth of a dB).
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "output/ReplayGain.h"

namespace {

using Samples = std::vector<int16_t>;   // interleaved left, right

// A steady tone; noise; a quiet passage and a loud one (the gating counts).
Samples Tone(double seconds, double freq, double amplitude)
{
    Samples s;
    for (int i = 0; i < int(seconds * 44100); ++i) {
        const double v = amplitude * 32767 * std::sin(2 * M_PI * freq * i / 44100);
        s.push_back(static_cast<int16_t>(v));
        s.push_back(static_cast<int16_t>(v * 0.5));
    }
    return s;
}

Samples Noise(double seconds, double amplitude)
{
    Samples s;
    uint32_t x = 12345;
    for (int i = 0; i < int(seconds * 44100) * 2; ++i) {
        x = x * 1664525u + 1013904223u;
        s.push_back(static_cast<int16_t>((static_cast<int32_t>(x >> 16) - 32768) * amplitude));
    }
    return s;
}

Samples QuietThenLoud()
{
    Samples s = Tone(15, 220, 0.01);
    const Samples loud = Tone(25, 3000, 0.7);
    s.insert(s.end(), loud.begin(), loud.end());
    return s;
}

QString WriteWav(const QString& path, const Samples& s)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    const auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    const auto le16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    const uint32_t bytes = uint32_t(s.size() * 2);
    f.write("RIFF" + le32(36 + bytes) + "WAVEfmt " + le32(16) + le16(1) + le16(2) + le32(44100) + le32(44100 * 4) +
            le16(4) + le16(16) + "data" + le32(bytes));
    f.write(reinterpret_cast<const char*>(s.data()), bytes);
    return path;
}

struct Reference {
    double lufs = 0, peakDb = 0;
};

// ffmpeg's summary: the integrated loudness and the sample peak.
Reference Ffmpeg(const QString& wav)
{
    QProcess p;
    p.start("ffmpeg", {"-nostats", "-hide_banner", "-i", wav, "-af", "ebur128=peak=sample", "-f", "null", "-"});
    p.waitForFinished(60000);
    const QString text = QString::fromUtf8(p.readAllStandardError());
    const auto last = [&](const char* pattern) {
        double v = NAN;
        auto it = QRegularExpression(pattern).globalMatch(text);
        while (it.hasNext())
            v = it.next().captured(1).toDouble();
        return v;
    };
    return {last(R"(I:\s+(-?[\d.]+) LUFS)"), last(R"(Peak:\s+(-?[\d.]+) dBFS)")};
}

double Db(double peak) { return 20 * std::log10(peak); }

} // namespace

TEST(ReplayGain, TracksAndAlbumWithinATenthOfADecibelOfFfmpeg)
{
    QTemporaryDir dir;
    // Tracks of a length where the few blocks across a join of the album weigh
    // as little as on a real disc.
    const Samples tracks[] = {Tone(40, 1000, 0.25), Noise(35, 0.1), QuietThenLoud()};
    std::vector<std::unique_ptr<output::CLoudnessMeter>> meters;
    Samples album;
    for (size_t i = 0; i < std::size(tracks); ++i) {
        SCOPED_TRACE(i);
        auto meter = std::make_unique<output::CLoudnessMeter>();
        // Fed as the drive delivers it: 27 blocks at a time.
        const size_t piece = 27 * 588 * 2;
        for (size_t at = 0; at < tracks[i].size(); at += piece)
            meter->Add(tracks[i].data() + at, std::min(piece, tracks[i].size() - at) * 2);
        const output::ReplayGain g = meter->Track();
        ASSERT_TRUE(g.Known);
        const Reference ref = Ffmpeg(WriteWav(dir.filePath(QString::asprintf("t%zu.wav", i)), tracks[i]));
        EXPECT_NEAR(g.TrackGain, output::kReplayGainReference - ref.lufs, 0.1);
        EXPECT_NEAR(Db(g.TrackPeak), ref.peakDb, 0.1);
        album.insert(album.end(), tracks[i].begin(), tracks[i].end());
        meters.push_back(std::move(meter));
    }
    std::vector<output::ReplayGain> gains(3);
    std::vector<const output::CLoudnessMeter*> all;
    std::vector<output::ReplayGain*> targets;
    for (size_t i = 0; i < 3; ++i) {
        gains[i] = meters[i]->Track();
        all.push_back(meters[i].get());
        targets.push_back(&gains[i]);
    }
    output::CLoudnessMeter::SetAlbum(all, targets);
    const Reference ref = Ffmpeg(WriteWav(dir.filePath("album.wav"), album));
    for (const output::ReplayGain& g : gains) {
        ASSERT_TRUE(g.AlbumKnown);
        EXPECT_NEAR(g.AlbumGain, output::kReplayGainReference - ref.lufs, 0.1);
        EXPECT_NEAR(Db(g.AlbumPeak), ref.peakDb, 0.1);
    }
    // Silence has no loudness to match: no gain, and nothing measured at all is not known.
    output::CLoudnessMeter silent, none;
    const Samples zero(44100 * 2 * 2, 0);
    silent.Add(zero.data(), zero.size() * 2);
    EXPECT_TRUE(silent.Track().Known);
    EXPECT_EQ(silent.Track().TrackGain, 0.0);
    EXPECT_FALSE(none.Track().Known);
    EXPECT_EQ(output::GainText(-6.524), "-6.52 dB");
}
