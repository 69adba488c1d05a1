// kalvo-rip killed (SIGKILL) at random moments of WAV, MP3, WAV then MP3 and
// FLAC rips of several tracks: after each kill every file under a final name is
// whole, and the same command run again finishes the rip with the log a rip
// in one go writes.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/FlacSource.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/TempProfile.h"
#include "settings/SettingsTable.h"

namespace {

constexpr int kTracks = 3;
constexpr uint32_t kBlocks = 75;          // one second a track
constexpr int kKillsPerMode = 10;
const char kSpeedLimit[] = "15";          // 15 x 75 blocks a second: a rip takes a few tenths of a second

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

uint32_t Le32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// The log's lines that tell the audio.
QStringList AudioLines(const QByteArray& log)
{
    QStringList kept;
    for (const QString& line : QString::fromUtf8(log).split('\n'))
        if (line.startsWith("Track ") || line.startsWith("  File: ") || line.startsWith("  Range: ") ||
            line.startsWith("  CRC-32: ") || line.startsWith("  AccurateRip"))
            kept << line;
    return kept;
}

// Bytes of 16-bit stereo audio ffmpeg decodes from an MP3 file.
qint64 DecodedBytes(const QString& mp3)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", mp3, "-f", "s16le", "-"});
    if (!ffmpeg.waitForFinished(30000) || ffmpeg.exitCode() != 0)
        return -1;
    return ffmpeg.readAllStandardOutput().size();
}

class KillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
        settings::StartDrive.Write(0);
        settings::WriteLogAndCue.Write(1);
        m_Disc = aspi::MakeGeneratedDisc(kTracks, kBlocks);
        const QString cue = m_Dir.filePath("disc.cue");
        std::string error;
        ASSERT_EQ(aspi::WriteCueSheet(*m_Disc, cue.toStdString(), &error), 0) << error;
        QFile ini(m_Profile.ConfigDir() + "virtual-drives.ini");
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Drive1]\nimage=" + cue + "\nspeedlimit=" + kSpeedLimit + "\n").toUtf8());
    }

    void Start(QProcess& p, const char* mode, const QString& out)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_Profile.Path());
        p.setProcessEnvironment(env);
        p.start(KALVO_RIP, {"--drive", "D", "--mode", mode, "--out", out});
        ASSERT_TRUE(p.waitForStarted());
    }

    int Run(const char* mode, const QString& out)
    {
        QProcess p;
        Start(p, mode, out);
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QByteArray TrackBytes(int track) const
    {
        QByteArray b(int(kBlocks * 2352), '\0');
        m_Disc->ReadBlocks(uint32_t(track - 1) * kBlocks, kBlocks, reinterpret_cast<uint8_t*>(b.data()));
        return b;
    }

    // What is wrong with the files under final names in out; empty when every one is whole.
    QStringList Problems(const QString& out) const
    {
        QStringList problems;
        for (const QString& name : QDir(out).entryList(QDir::Files)) {
            const QString path = out + "/" + name;
            const int track = name.startsWith("KALVO0") ? name.mid(6, 1).toInt() : 0;
            if (name.endsWith(".wav")) {
                const QByteArray f = ReadAll(path);
                const bool sizes = f.size() >= 46 && Le32(f, 4) == uint32_t(f.size() - 8) &&
                                   f.size() == 46 + qsizetype(Le32(f, 42)) + 86;
                if (!sizes || f.mid(46, int(Le32(f, 42))) != TrackBytes(track))
                    problems << name + " is not the whole track";
            } else if (name.endsWith(".mp3")) {
                if (DecodedBytes(path) != qint64(kBlocks) * 2352)
                    problems << name + " does not decode to the track's samples";
            } else if (name.endsWith(".flac")) {
                std::string error;
                const auto flac = aspi::CFlacSource::Open(path.toStdString(), name.toStdString(), &error);
                QByteArray audio(int(kBlocks * 2352), '\0');
                if (!flac || flac->Size() != uint64_t(audio.size()) ||
                    !flac->Read(0, size_t(audio.size()), reinterpret_cast<uint8_t*>(audio.data())) || audio != TrackBytes(track))
                    problems << name + " does not decode to the track's samples";
            } else if (name.endsWith(".log")) {
                const QByteArray log = ReadAll(path);
                if (!log.contains("\nLog SHA-256: "))
                    problems << name + " is cut";
            } else if (!name.endsWith(".cue")) {
                problems << name + " is not a file of the rip";
            }
        }
        return problems;
    }

    TempProfile m_Profile;
    QTemporaryDir m_Dir;
    aspi::DiscPtr m_Disc;
};

TEST_F(KillTest, EveryFileUnderItsNameIsWholeAndTheNextRunFinishesTheRip)
{
    std::mt19937 random(20261224);
    std::printf("\n| Mode | Killed after (ms) | Files under final names | Rerun |\n|---|---|---|---|\n");
    for (const char* mode : {"wav", "mp3", "wav-then-mp3", "flac"}) {
        SCOPED_TRACE(mode);
        const QString reference = m_Dir.filePath(QString("reference-") + mode);
        QDir().mkpath(reference);
        QElapsedTimer clock;
        clock.start();
        ASSERT_EQ(Run(mode, reference), 0);
        const qint64 whole = clock.elapsed();
        const QStringList referenceFiles = QDir(reference).entryList(QDir::Files);
        const QStringList referenceLog = AudioLines(ReadAll(reference + "/Unknown Title.log"));
        ASSERT_EQ(referenceLog.size(), kTracks * 6);

        std::uniform_int_distribution<int> moment(0, int(whole));
        for (int kill = 0; kill < kKillsPerMode; ++kill) {
            const int after = moment(random);
            SCOPED_TRACE(after);
            const QString out = m_Dir.filePath(QString("%1-%2").arg(mode).arg(kill));
            QDir().mkpath(out);
            {
                QProcess p;
                Start(p, mode, out);
                ::usleep(useconds_t(after) * 1000);
                p.kill();   // SIGKILL
                p.waitForFinished(10000);
            }
            const QStringList left = QDir(out).entryList(QDir::Files);
            EXPECT_EQ(Problems(out), QStringList());

            EXPECT_EQ(Run(mode, out), 0);
            EXPECT_EQ(Problems(out), QStringList());
            EXPECT_EQ(QDir(out).entryList(QDir::Files), referenceFiles);
            EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden), referenceFiles) << "a temporary file stayed";
            const QStringList log = AudioLines(ReadAll(out + "/Unknown Title.log"));
            EXPECT_EQ(log, referenceLog);
            std::printf("| %s | %d of %lld | %s | %s |\n", mode, after, static_cast<long long>(whole),
                        left.isEmpty() ? "none" : qPrintable(left.join(", ")), log == referenceLog ? "finished, log right" : "WRONG");
        }
    }
    std::fflush(stdout);
}

} // namespace
