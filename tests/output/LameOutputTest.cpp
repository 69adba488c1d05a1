// The real encoder layer over LAME, driven through CMp3Encoder.
#include "OutputTestSupport.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "output/Mp3Encoder.h"
#include "platform/MessageBox.h"
#include "settings/SettingsTable.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <string>

namespace {

struct FrameScan {
    int frames = 0;
    bool valid = true;
    std::string problem;
};

// Walks an MP3 file frame by frame: every frame must be MPEG-1 Layer III,
// 44100 Hz, at the given bit rate, and the frames must cover the file.
FrameScan ScanFrames(const QByteArray& mp3, int kbps)
{
    static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    FrameScan scan;
    qsizetype at = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(mp3.constData());
    while (at + 4 <= mp3.size()) {
        const uint32_t h = (uint32_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
        const bool sync = (h >> 21) == 0x7FF;
        const int version = (h >> 19) & 3; // 3 = MPEG-1
        const int layer = (h >> 17) & 3;   // 1 = Layer III
        const int rate = kBitrates[(h >> 12) & 15];
        const int sampleRate = (h >> 10) & 3; // 0 = 44100
        const int padding = (h >> 9) & 1;
        if (!sync || version != 3 || layer != 1 || rate != kbps || sampleRate != 0) {
            scan.valid = false;
            scan.problem = "bad header at " + std::to_string(at);
            return scan;
        }
        at += 144 * rate * 1000 / 44100 + padding;
        ++scan.frames;
    }
    if (at != mp3.size()) {
        scan.valid = false;
        scan.problem = "file does not end on a frame boundary";
    }
    return scan;
}

TEST(LameOutput, SecondsOfAudioGiveValidFramesAtTheBitRate)
{
    TempProfile profile;
    QTemporaryDir dir;
    RecordedBoxes boxes;

    // 5 seconds of a two-tone signal, in blocks of 27 sectors and a short last one.
    const size_t frames = 44100 * 5;
    QByteArray audio(static_cast<qsizetype>(frames * 4), Qt::Uninitialized);
    for (size_t i = 0; i < frames; ++i) {
        const auto l = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / 44100));
        const auto r = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 660.0 * i / 44100));
        std::memcpy(audio.data() + i * 4, &l, 2);
        std::memcpy(audio.data() + i * 4 + 2, &r, 2);
    }
    for (const int kbps : {128, 320}) {
        SCOPED_TRACE(kbps);
        CMp3Encoder enc;
        const QString wav = dir.filePath(QString("tone%1.wav").arg(kbps));
        ASSERT_TRUE(enc.OpenStream(wav, 63504, static_cast<unsigned>(kbps))) << enc.ErrorText().toStdString();
        EXPECT_EQ(enc.SamplesPerChunk(), 2304u);
        for (qsizetype at = 0; at < audio.size(); at += 63504)
            ASSERT_TRUE(enc.EncodeBlock(audio.constData() + at, static_cast<uint32_t>(std::min<qsizetype>(63504, audio.size() - at))));
        ASSERT_TRUE(enc.CloseStream()) << enc.ErrorText().toStdString();

        const FrameScan scan = ScanFrames(ReadAll(enc.Mp3Path()), kbps);
        EXPECT_TRUE(scan.valid) << scan.problem;
        // The frames cover the audio plus the encoder's delay and padding: less than two frames more.
        const int needed = static_cast<int>((frames + 1151) / 1152);
        EXPECT_GE(scan.frames, needed);
        EXPECT_LE(scan.frames, needed + 2);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

// Decodes an MP3 file with ffmpeg into 16-bit stereo; empty when it fails.
QByteArray DecodeWithFfmpeg(const QString& ffmpeg, const QString& mp3)
{
    QProcess p;
    p.start(ffmpeg, {"-v", "error", "-nostdin", "-i", mp3, "-f", "s16le", "-ac", "2", "-"});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

TEST(LameOutput, DecodersGiveBackExactlyTheInputsSampleFrames)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "ffmpeg not installed";
    TempProfile profile;
    QTemporaryDir dir;
    RecordedBoxes boxes;
    // Lengths that are no multiple of the 1152-frame chunk, one shorter than a
    // chunk; a file that begins with its tag gets its information frame too.
    output::Mp3Tags tags;
    tags.Title = QStringLiteral("Première");
    tags.Track = 1;
    for (const size_t frames : {size_t(44100 * 3 + 123), size_t(588 * 75 * 2), size_t(1000)}) {
        for (const int kbps : {128, 320}) {
            for (const bool tagged : {false, true}) {
                SCOPED_TRACE(std::to_string(frames) + " frames at " + std::to_string(kbps) + (tagged ? ", tagged" : ""));
                const QString wav = dir.filePath(QString("in%1_%2%3.wav").arg(frames).arg(kbps).arg(tagged ? "t" : ""));
                ASSERT_TRUE(WriteFile(wav, MakeWav(2, 44100, 16, LoudFrames(frames), true)));
                CMp3Encoder enc;
                if (tagged)
                    enc.SetId3Tags(tags);
                ASSERT_EQ(enc.ConvertFile(wav, QString(), static_cast<unsigned>(kbps)), 0) << enc.ErrorText().toStdString();
                const QByteArray pcm = DecodeWithFfmpeg(ffmpeg, enc.Mp3Path());
                ASSERT_FALSE(pcm.isEmpty());
                EXPECT_EQ(size_t(pcm.size()) / 4, frames);
                QByteArray mp3 = ReadAll(enc.Mp3Path());
                EXPECT_EQ(mp3.startsWith("ID3\x04"), tagged);
                if (tagged) {
                    const auto* h = reinterpret_cast<const unsigned char*>(mp3.constData());
                    mp3.remove(0, 10 + (h[6] << 21 | h[7] << 14 | h[8] << 7 | h[9]));
                }
                EXPECT_TRUE(ScanFrames(mp3, kbps).valid);
            }
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
