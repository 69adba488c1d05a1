// The read-method stage against the image's own bytes, on virtual drives
// that misbehave as real ones do: read offsets with and without overread,
// damage, scratches, a cache and C2 error pointers.
#include "ExtractionFixture.h"

#include "aspi/virtual/DriveSpec.h"
#include "extraction/ReadLog.h"
#include "extraction/ReadOffset.h"
#include "settings/SettingsTable.h"

using namespace extraction;

namespace {

constexpr uint32_t kTrackBlocks = 1500;   // 20 s, three tracks

class ReadMethodTest : public ExtractionTest {
protected:
    void SetUp() override
    {
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
        image = aspi::MakeGeneratedDisc(3, kTrackBlocks);
    }
    // Records a whole track from a drive with these faults.
    TrackReport Rip(const aspi::CFaults& faults, ReadOptions options, int track, QByteArray* pcm)
    {
        installed.reset();
        aspi::CVirtualHost own;
        drive = own.AddDrive(image, aspi::CPersonality(), faults);
        installed = std::make_unique<aspi::CScopedConfiguration>(own);
        g_SendASPI32Command = aspi::SendCommand;
        disc = image;
        dev = DeviceFor(kReadModeMMC);
        EXPECT_EQ(device.ReadTOC(dev, toc), 1);
        MSF start, end;
        end.SetFrames(static_cast<int32_t>(kTrackBlocks));
        CTrackExtractor extractor(device, dev, toc, true, windows, &trace, nullptr);
        extractor.SetReadOptions(options);
        const QString wav = Path("track.wav");
        QFile::remove(wav);
        const int result = extractor.RecordTrack(wav, start, end, static_cast<uint8_t>(track), SaveWav, false, 128);
        EXPECT_EQ(result, 0);
        *pcm = WavData(wav);
        installed.reset();
        return extractor.LastReport();
    }

    aspi::DiscPtr image;
};

ReadOptions Options(ReadMethod method, int offset = 0)
{
    ReadOptions o;
    o.Method = method;
    o.Offset = offset;
    return o;
}

} // namespace

// A drive with offset N and the setting N gives the image's bytes; the
// samples it cannot reach without overread are silence, and the log says so.
TEST_F(ReadMethodTest, OffsetCorrectionGivesTheImageBytes)
{
    for (int offset : {-1164, 6, 667, 1776})
        for (bool overread : {true, false})
            for (int track : {1, 3}) {
                SCOPED_TRACE(testing::Message() << "offset " << offset << " overread " << overread << " track " << track);
                aspi::CFaults faults;
                faults.m_ReadOffset = offset;
                faults.m_Overread = overread;
                QByteArray pcm;
                const TrackReport report = Rip(faults, Options(ReadMethod::Burst, offset), track, &pcm);
                QByteArray expected = ImageBytes(track, 0, kTrackBlocks);
                // before the disc's start (track 1, positive offset) or past its end (track 3, negative)
                const bool edge = (track == 1 && offset > 0) || (track == 3 && offset < 0);
                const int silenced = !overread && edge ? std::abs(offset) : 0;
                if (silenced)
                    expected.replace(offset > 0 ? 0 : expected.size() - silenced * 4, silenced * 4,
                                     QByteArray(silenced * 4, '\0'));
                EXPECT_EQ(pcm.size(), expected.size());
                EXPECT_TRUE(pcm == expected);
                EXPECT_EQ(report.Read.SilencedSamples, uint64_t(silenced));
                const QString line = QStringLiteral("Silence: %1 samples the drive does not reach (no overread)").arg(silenced);
                EXPECT_EQ(TrackReadLines(report).contains(line), silenced > 0);
            }
    // and without the setting the same drive's bytes are off
    aspi::CFaults faults;
    faults.m_ReadOffset = 6;
    QByteArray pcm;
    Rip(faults, Options(ReadMethod::Burst), 2, &pcm);
    EXPECT_FALSE(pcm == ImageBytes(2, 0, kTrackBlocks));
}

TEST_F(ReadMethodTest, TheDrivesOffsetIsKeptInItsProfileGroup)
{
    CdRomDevice d;
    d.m_Section = DriveSection(1, 2, 0);
    EXPECT_EQ(DriveReadOffset(d), 0);
    EXPECT_TRUE(SetDriveReadOffset(d, -1164));
    EXPECT_EQ(settings::DriveReadOffset.Read(d.m_Section), -1164);
    EXPECT_EQ(ReadOptions::FromProfile(d).Offset, -1164);
    EXPECT_FALSE(SetDriveReadOffset(d, 9999));
    EXPECT_EQ(DriveReadOffset(d), -1164);
    settings::DriveReadOffset.Write(d.m_Section, 70000);   // edited by hand
    bool valid = true;
    EXPECT_EQ(DriveReadOffset(d, &valid), 0);
    EXPECT_FALSE(valid);
    EXPECT_TRUE(ReadOptions::FromProfile(d).StoredOffsetBad);
}
