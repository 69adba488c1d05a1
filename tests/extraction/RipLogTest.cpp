// The rip log, the cue sheet and verify on a five-track image with pregaps:
// the cue sheet over the written WAV files is the disc again, block for
// block; a changed byte is found again; a cleared read error is in the log.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>

#include "extraction/ExtractionFixture.h"
#include "extraction/RipChecksums.h"
#include "extraction/RipLog.h"
#include "extraction/RipVerify.h"
#include "settings/SettingsTable.h"

namespace {

constexpr uint32_t kBlocks = 300;
const uint32_t kPregaps[] = {0, 75, 0, 30, 150};   // per track, the INDEX 00 blocks before it

// A five-track disc with pregaps, a catalogue number and an ISRC, as a cue
// sheet with its .bin in the folder.
aspi::DiscPtr MakePregapDisc()
{
    aspi::DiscPtr d = aspi::MakeGeneratedDisc(5, kBlocks);
    auto& disc = const_cast<aspi::CDiscImage&>(*d);
    for (size_t i = 0; i < disc.m_Tracks.size(); ++i)
        disc.m_Tracks[i].m_Index0 = disc.m_Tracks[i].m_Start - kPregaps[i];
    disc.m_Catalog = "0123456789012";
    disc.m_Tracks[1].m_Isrc = "USABC9900042";
    disc.m_Tracks[3].m_Control = 0x02;   // copy permitted
    return d;
}

class RipLogTest : public ExtractionTest {
protected:
    void SetUp() override
    {
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
        cue = Path("image.cue");
        std::string error;
        ASSERT_EQ(aspi::WriteCueSheet(*MakePregapDisc(), cue.toStdString(), &error), 0) << error;
        image = aspi::LoadCueSheet(cue.toStdString(), &error);
        ASSERT_TRUE(image) << error;
        QDir().mkpath(Path("rip"));
        folder = Path("rip") + "/";
    }
    void InstallImage(const aspi::CFaults& faults = aspi::CFaults())
    {
        Install(image, aspi::CPersonality(), faults);
        toc.Artist = "The \"Quoted\" Band";
        toc.Title = "Disc/One";
        for (int i = 0; i < toc.TrackCount(); ++i)
            toc.Entries[i].Title = QString("Song %1").arg(i + 1);
    }
    // Records every track whole, as a multi-track recording feeds the log.
    void RecordAll()
    {
        extraction::RipDisc d = extraction::DescribeRip("KALVO", dev, toc, extraction::SaveWav);
        extraction::ReadDiscExtras(device, dev, d);
        log.BeginDisc(folder, "KALVO", d);
        extraction::CTrackExtractor extractor(device, dev, toc, retryRead, windows, &trace, nullptr);
        for (int t = 1; t <= toc.TrackCount(); ++t) {
            const QString path = folder + QString::asprintf("%02i.wav", t);
            extractor.RecordTrack(path, MSF(0, 0, 0), toc.Entries[t - 1].Length, static_cast<uint8_t>(t), 0, false, 128);
            log.TrackDone(extractor.LastReport());
        }
        QString error;
        ASSERT_EQ(log.EndDisc(&error), 0) << error.toStdString();
    }
    QString LogText() const
    {
        QFile f(log.LogPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QString cue;
    QString folder;
    aspi::DiscPtr image;
    extraction::CRipLog log;
};

} // namespace

TEST_F(RipLogTest, TheCueSheetOverTheWavFilesIsTheDiscAgain)
{
    InstallImage();
    RecordAll();
    // the title's slash stays inside the folder
    EXPECT_EQ(log.LogPath(), folder + "Disc_One.log");
    EXPECT_EQ(log.CuePath(), folder + "Disc_One.cue");

    std::string error;
    const aspi::DiscPtr again = aspi::LoadCueSheet(log.CuePath().toStdString(), &error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(error, "");
    ASSERT_EQ(again->m_Tracks.size(), image->m_Tracks.size());
    EXPECT_EQ(again->m_LeadOut, image->m_LeadOut);
    EXPECT_EQ(again->m_Catalog, "0123456789012");
    for (size_t i = 0; i < image->m_Tracks.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const aspi::CDiscTrack& a = again->m_Tracks[i];
        const aspi::CDiscTrack& b = image->m_Tracks[i];
        EXPECT_EQ(a.m_Number, b.m_Number);
        EXPECT_EQ(a.m_Start, b.m_Start);
        EXPECT_EQ(a.m_Index0, b.m_Index0);
        EXPECT_EQ(a.m_Control, b.m_Control);
        EXPECT_EQ(a.m_Isrc, b.m_Isrc);
        EXPECT_EQ(a.m_Title, QString("Song %1").arg(i + 1).toStdString());
        EXPECT_EQ(a.m_Performer, "The 'Quoted' Band");
    }
    std::vector<uint8_t> x(2352 * 50), y(2352 * 50);
    for (uint32_t lba = 0; lba < image->m_LeadOut; lba += 50) {
        const uint32_t n = std::min<uint32_t>(50, image->m_LeadOut - lba);
        ASSERT_TRUE(image->ReadBlocks(lba, n, x.data()));
        ASSERT_TRUE(again->ReadBlocks(lba, n, y.data()));
        ASSERT_EQ(std::memcmp(x.data(), y.data(), n * 2352), 0) << "blocks from " << lba;
    }

    // The drive over the rebuilt disc reports the same table of contents.
    aspi::CVirtualHost host2;
    host2.AddDrive(again);
    installed.reset();
    aspi::CScopedConfiguration second(host2);
    TOCInfo toc2;
    ASSERT_EQ(device.ReadTOC(dev, toc2), 1);
    ASSERT_EQ(toc2.TrackCount(), toc.TrackCount());
    for (int i = 0; i <= toc.TrackCount(); ++i) {
        EXPECT_EQ(toc2.Entries[i].Start.GetFrames(), toc.Entries[i].Start.GetFrames()) << i;
        EXPECT_EQ(toc2.Entries[i].Control, toc.Entries[i].Control) << i;
    }

    const QString text = LogText();
    for (const char* line : {"KALVO " KALVO_VERSION_TEXT " rip log", "Retries: on", "Sectors per read: 27",
                             "Trimming: start off, end off, threshold 0", "Catalog: 0123456789012",
                             "  02  start      300  length      300  audio  pregap from 225", "  ISRC: USABC9900042",
                             "  File: 03.wav", "  Range: 600 to 899 (300 blocks)", "  Possible reading errors: none",
                             "Every track was read without an error."})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    EXPECT_EQ(text.count("  AccurateRip v1: "), 5);
}

TEST_F(RipLogTest, VerifyTellsTheTrackAndBlocksThatChanged)
{
    InstallImage();
    RecordAll();
    std::vector<extraction::TrackVerdict> verdicts;
    QString error;
    ASSERT_EQ(extraction::VerifyRip(device, dev, toc, log.LogPath(), verdicts, &error), 0) << error.toStdString();
    ASSERT_EQ(verdicts.size(), 5u);
    for (const auto& v : verdicts)
        EXPECT_EQ(extraction::VerdictLine(v), QString::asprintf("Track %02i: same", v.Track));

    // One byte of track 3 (block 700, its 101st) changes in the image.
    QFile bin(Path("image.bin"));
    ASSERT_TRUE(bin.open(QIODevice::ReadWrite));
    const qint64 at = 700LL * 2352 + 1001;
    ASSERT_TRUE(bin.seek(at));
    char byte = 0;
    ASSERT_EQ(bin.read(&byte, 1), 1);
    byte = static_cast<char>(byte ^ 0x5A);
    ASSERT_TRUE(bin.seek(at));
    ASSERT_EQ(bin.write(&byte, 1), 1);
    bin.close();

    ASSERT_EQ(extraction::VerifyRip(device, dev, toc, log.LogPath(), verdicts, &error), 0) << error.toStdString();
    ASSERT_EQ(verdicts.size(), 5u);
    for (const auto& v : verdicts)
        EXPECT_EQ(extraction::VerdictLine(v), v.Track == 3 ? QString("Track 03: differs (blocks 700 to 700)")
                                                           : QString::asprintf("Track %02i: same", v.Track));

    // A log of another disc, and a log that is not one.
    QFile other(Path("other.log"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write(QString(LogText()).replace(QRegularExpression("AccurateRip id: \\S+"), "AccurateRip id: 005-00000001-00000002-03000005").toUtf8());
    other.close();
    EXPECT_EQ(extraction::VerifyRip(device, dev, toc, Path("other.log"), verdicts, &error), -1);
    EXPECT_TRUE(error.contains("is not the disc of the log")) << error.toStdString();
    EXPECT_EQ(extraction::VerifyRip(device, dev, toc, cue, verdicts, &error), -1);
    EXPECT_TRUE(error.contains("not a rip log")) << error.toStdString();
}

TEST_F(RipLogTest, AClearedReadErrorMakesTheRipMaybeInexact)
{
    aspi::CFaults faults;
    aspi::CReadError e;
    e.m_First = e.m_Last = 320;   // in track 2
    e.m_Attempts = 1;
    faults.m_ReadErrors.push_back(e);
    InstallImage(faults);
    RecordAll();
    const QString text = LogText();
    EXPECT_TRUE(text.contains("  Possible reading errors: 1 (1 cleared by a retry)\n"
                              "    LBA 300 (27 blocks), try 1: sense 70/03/11/05")) << text.toStdString();
    EXPECT_EQ(text.count("Possible reading errors: none"), 4);
    // the verdict, then the log's own checksum
    EXPECT_TRUE(text.contains(QString("\n") + extraction::kRipMayBeInexact + "\nLog SHA-256: ")) << text.toStdString();
    // the audio is right all the same
    EXPECT_EQ(WavData(folder + "02.wav"), ImageBytes(2, 0, kBlocks));
}

TEST_F(RipLogTest, ATrimmedTrackKeepsTheChecksumsOfTheTrackAsRead)
{
    // Track 1 begins and ends with silence; trimming is on.
    {
        QFile bin(Path("image.bin"));
        ASSERT_TRUE(bin.open(QIODevice::ReadWrite));
        const QByteArray zeros(10 * 2352 + 8, '\0');
        bin.seek(0);
        bin.write(zeros);
        bin.seek(290 * 2352 - 12);
        bin.write(zeros.left(10 * 2352 + 12));
    }
    settings::DeleteNullSamplesStart.Write(1);
    settings::DeleteNullSamplesEnd.Write(1);
    InstallImage();
    RecordAll();
    const QByteArray held = WavData(folder + "01.wav");
    ASSERT_LT(held.size(), 300 * 2352);
    CRipChecksums file;
    file.Add(reinterpret_cast<const uint8_t*>(held.constData()), static_cast<size_t>(held.size()));
    const QByteArray read = ImageBytes(1, 0, 300);
    CRipChecksums track(300, true, false);
    track.Add(reinterpret_cast<const uint8_t*>(read.constData()), static_cast<size_t>(read.size()));
    const QString text = LogText();
    auto hex = [](uint32_t v) { return QString("%1").arg(v, 8, 16, QLatin1Char('0')); };
    EXPECT_TRUE(text.contains(QString("Track 01\n  File: 01.wav\n  Range: 0 to 299 (300 blocks)\n"
                                      "  Possible reading errors: none\n  Written: bytes %1 to %2 of 705600 "
                                      "(silence trimmed, %3 samples cut)\n  CRC-32: %4\n  File CRC-32: %5\n"
                                      "  AccurateRip v1: %6\n  AccurateRip v2: %7\n")
                                  .arg(10 * 2352 + 8 - 8 % 4)
                                  .arg(10 * 2352 + 8 - 8 % 4 + held.size())
                                  .arg((705600 - held.size()) / 4)
                                  .arg(hex(track.Crc32()), hex(file.Crc32()), hex(track.AccurateRipV1()),
                                       hex(track.AccurateRipV2()))))
        << text.toStdString();
    // every track has its AccurateRip values; the cue sheet says it is not the disc
    EXPECT_EQ(text.count("  AccurateRip v1: "), 5);
    QFile cueFile(log.CuePath());
    ASSERT_TRUE(cueFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cueFile.readAll().contains("REM COMMENT \"Silence was trimmed from the files: this sheet does not rebuild the disc\"\r\n"));

    // verify reads the track again and finds it the same
    std::vector<extraction::TrackVerdict> verdicts;
    QString error;
    ASSERT_EQ(extraction::VerifyRip(device, dev, toc, log.LogPath(), verdicts, &error), 0) << error.toStdString();
    EXPECT_EQ(extraction::VerdictLine(verdicts.at(0)), "Track 01: same");
}
