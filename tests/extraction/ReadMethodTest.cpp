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
    TrackReport Rip(const aspi::CFaults& faults, ReadOptions options, int track, QByteArray* pcm, int expected = 0)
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
        EXPECT_EQ(result, expected);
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

// Next to a data track the audio ends as at the disc's edges: the drive
// refuses the data (and the gap between two sessions) as audio even when it
// overreads, so those samples are silence, counted once however often they
// are read; C2 pointers stay in use.
TEST_F(ReadMethodTest, OffsetCorrectionNextToADataTrack)
{
    const auto withData = [](int track) {   // the 3-track disc, one track of it data
        auto d = std::make_shared<aspi::CDiscImage>(*aspi::MakeGeneratedDisc(3, kTrackBlocks));
        d->m_Tracks[size_t(track - 1)].m_Audio = false;
        d->m_Tracks[size_t(track - 1)].m_Control = 0x04;
        return aspi::DiscPtr(d);
    };
    const struct {
        const char* name;
        aspi::DiscPtr disc;
    } discs[] = {{"enhanced CD", aspi::MakeGeneratedDisc(3, kTrackBlocks, 300)},
                 {"data first", withData(1)},
                 {"data between", withData(2)}};
    for (const auto& d : discs)
        for (int offset : {-1234, 30})
            for (bool overread : {true, false})
                for (ReadMethod method : {ReadMethod::Burst, ReadMethod::Secure}) {
                    image = d.disc;
                    const int tracks = int(image->m_Tracks.size());
                    for (int track = 1; track <= tracks; ++track) {
                        if (!image->m_Tracks[size_t(track - 1)].m_Audio)
                            continue;
                        SCOPED_TRACE(testing::Message() << d.name << ", offset " << offset << ", overread " << overread
                                                        << ", " << ReadMethodTitle(method) << ", track " << track);
                        const auto audio = [&](int t) { return t >= 1 && t <= tracks && image->m_Tracks[size_t(t - 1)].m_Audio; };
                        const auto disc = [&](int t) { return t >= 1 && t <= tracks; };
                        // the neighbour the offset reaches into: data, or beyond the disc
                        const int next = offset > 0 ? track - 1 : track + 1;
                        const int silenced = audio(next) || (!disc(next) && overread) ? 0 : std::abs(offset);
                        aspi::CFaults faults;
                        faults.m_ReadOffset = offset;
                        faults.m_Overread = overread;
                        faults.m_C2 = aspi::C2Pointers::Honest;
                        QByteArray pcm;
                        const TrackReport report = Rip(faults, Options(method, offset), track, &pcm);
                        QByteArray expected = ImageBytes(track, 0, kTrackBlocks);
                        expected.replace(offset > 0 ? 0 : expected.size() - silenced * 4, silenced * 4,
                                         QByteArray(silenced * 4, '\0'));
                        EXPECT_TRUE(pcm == expected);
                        EXPECT_EQ(report.Read.SilencedSamples, uint64_t(silenced));
                        const QStringList lines = TrackReadLines(report);
                        const QString line = QStringLiteral("Silence: %1 samples the drive does not reach (no overread)").arg(silenced);
                        EXPECT_EQ(lines.contains(line), silenced > 0) << lines.join("\n").toStdString();
                        EXPECT_EQ(report.Read.C2, method == ReadMethod::Secure);
                        EXPECT_FALSE(report.Read.C2Refused);
                    }
                }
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

// The table of cases: what secure reading and test and copy write against
// the image's own bytes, the suspicious positions and the reads they cost.
TEST_F(ReadMethodTest, ProvenReadsAgainstTheImage)
{
    constexpr uint32_t kTrack2 = kTrackBlocks;   // LBA of track 2
    const auto damage = [](aspi::C2Pointers c2, uint32_t cache) {
        aspi::CFaults f;
        f.m_Damage.push_back({kTrack2 + 100, kTrack2 + 119, 0.05});
        f.m_C2 = c2;
        f.m_Cache = cache;
        return f;
    };
    aspi::CFaults scratch;
    scratch.m_Scratch.push_back({kTrack2 + 200, kTrack2 + 202});
    scratch.m_C2 = aspi::C2Pointers::Honest;
    const struct Case {
        const char* name;
        aspi::CFaults faults;
        ReadMethod method;
        bool exact;
        size_t suspicious;
        double readsPerSector;   // at most
    } cases[] = {
        {"damage, C2 pointers, secure", damage(aspi::C2Pointers::Honest, 0), ReadMethod::Secure, true, 0, 1.25},
        {"damage, no C2, secure", damage(aspi::C2Pointers::Absent, 0), ReadMethod::Secure, true, 0, 2.25},
        {"damage and a cache, no C2, secure", damage(aspi::C2Pointers::Absent, 600), ReadMethod::Secure, true, 0, 2.25},
        {"damage and a cache, C2 pointers, secure", damage(aspi::C2Pointers::Honest, 600), ReadMethod::Secure, true, 0, 1.25},
        {"damage and a cache, burst", damage(aspi::C2Pointers::Absent, 600), ReadMethod::Burst, false, 0, 1},
        {"scratch, C2 pointers, secure", scratch, ReadMethod::Secure, false, 3, 1.1},
        {"clean, test and copy", aspi::CFaults(), ReadMethod::TestAndCopy, true, 0, 2},
        {"damage, test and copy", damage(aspi::C2Pointers::Absent, 0), ReadMethod::TestAndCopy, true, 0, 3.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray pcm;
        const TrackReport r = Rip(c.faults, Options(c.method), 2, &pcm);
        const QByteArray image = ImageBytes(2, 0, kTrackBlocks);
        ASSERT_EQ(pcm.size(), image.size());
        EXPECT_EQ(pcm == image, c.exact);
        EXPECT_EQ(r.Read.Suspicious.size(), c.suspicious);
        EXPECT_LE(r.Read.ReadsPerSector(), c.readsPerSector);
        EXPECT_LE(r.Read.MostReads, kMaxReads);
        const QStringList lines = TrackReadLines(r);
        if (c.method == ReadMethod::Burst)
            continue;
        EXPECT_EQ(lines.contains("Suspicious positions: none"), c.suspicious == 0) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines.contains(c.suspicious ? QString("Copy finished with %1 suspicious positions").arg(c.suspicious)
                                                : QString("Copy OK")));
        if (c.method == ReadMethod::TestAndCopy) {
            EXPECT_TRUE(r.Read.HasTestCrc);
            EXPECT_EQ(r.Read.TestCrc == r.Read.CopyCrc, c.faults.m_Damage.empty());
        }
    }
}

// Each suspicious sector is named by its time and its sample in the file;
// outside it the bytes are the image's.
TEST_F(ReadMethodTest, SuspiciousPositionsAreNamedAndTheRestIsExact)
{
    aspi::CFaults f;
    f.m_Scratch.push_back({kTrackBlocks + 75, kTrackBlocks + 75});   // 00:01.00 of track 2
    f.m_C2 = aspi::C2Pointers::Honest;
    QByteArray pcm;
    const TrackReport r = Rip(f, Options(ReadMethod::Secure), 2, &pcm);
    ASSERT_EQ(r.Read.Suspicious.size(), 1u);
    EXPECT_EQ(SuspiciousText(r, 0), "00:01.00 (sample 44100 in the file)");
    EXPECT_TRUE(TrackReadLines(r).contains("  Suspicious position 00:01.00 (sample 44100 in the file)"));
    const QByteArray image = ImageBytes(2, 0, kTrackBlocks);
    EXPECT_TRUE(pcm.left(75 * 2352) == image.left(75 * 2352));
    EXPECT_TRUE(pcm.mid(76 * 2352) == image.mid(76 * 2352));
    EXPECT_EQ(r.Read.MostReads, kMaxReads);   // it was tried as often as allowed
}

namespace {

// The progress display of a recording that shows each phase's text and
// answers Cancel once a text beginning with `at` was shown.
struct CancelInPhase : ScriptedWindows {
    struct Progress : ScriptedProgress {
        void SetStatusText(const QString& text) override
        {
            ScriptedProgress::SetStatusText(text);
            seen = seen || (!at.isEmpty() && text.startsWith(at));
        }
        int PollCancel() override { return seen ? -1 : ScriptedProgress::PollCancel(); }
        QString at;
        bool seen = false;
    } phase;
    extraction::IRecordProgress* CreateProgress(const MSF&, const MSF&, uint32_t, const QString&, int) override
    {
        return &phase;
    }
};

} // namespace

// The re-reads and the test pass show what they do, and Cancel stops them.
TEST_F(ReadMethodTest, LongPhasesShowThemselvesAndCancelStopsThem)
{
    aspi::CFaults damaged;
    damaged.m_Damage.push_back({kTrackBlocks + 10, kTrackBlocks + 12, 0.05});
    const struct {
        ReadMethod method;
        const char* text;
    } cases[] = {{ReadMethod::Secure, "Re-reading 3 sectors at 00:00.10 (read 3 of at most 16)"},
                 {ReadMethod::TestAndCopy, "Test pass: 00:01.33 of 00:20.00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool cancel : {false, true}) {
            installed.reset();
            aspi::CVirtualHost own;
            drive = own.AddDrive(image, aspi::CPersonality(), damaged);
            installed = std::make_unique<aspi::CScopedConfiguration>(own);
            g_SendASPI32Command = aspi::SendCommand;
            dev = DeviceFor(kReadModeMMC);
            ASSERT_EQ(device.ReadTOC(dev, toc), 1);
            CancelInPhase shown;
            shown.phase.at = cancel ? QString::fromLatin1(c.text).left(9) : QString();
            MSF start, end;
            end.SetFrames(static_cast<int32_t>(kTrackBlocks));
            CTrackExtractor extractor(device, dev, toc, true, shown, &trace, nullptr);
            extractor.SetReadOptions(Options(c.method));
            const QString wav = Path("phase.wav");
            const int result = extractor.RecordTrack(wav, start, end, 2, SaveWav, false, 128);
            EXPECT_TRUE(shown.phase.statusTexts.contains(c.text)) << shown.phase.statusTexts.join("\n").toStdString();
            EXPECT_EQ(result, cancel ? kRecordCancel : 0);
            EXPECT_EQ(QFile::exists(wav), !cancel);
            if (cancel) {   // nothing more was read once Cancel came
                EXPECT_LT(drive->CommandCount(0xBE), 20u);   // of more than 110
            }
            QFile::remove(wav);
            installed.reset();
        }
    }
}

// A read error that a retry clears, in the middle of a secure window or of
// the test pass: the pass begins again and the rip is exact.
TEST_F(ReadMethodTest, AReadErrorARetryClearsLeavesTheRipExact)
{
    for (ReadMethod method : {ReadMethod::Secure, ReadMethod::TestAndCopy}) {
        SCOPED_TRACE(ReadMethodName(method));
        aspi::CReadError error;
        error.m_First = error.m_Last = kTrackBlocks + 500;
        error.m_Attempts = 1;
        aspi::CFaults faults;
        faults.m_ReadErrors.push_back(error);
        QByteArray pcm;
        const TrackReport r = Rip(faults, Options(method), 2, &pcm, 1);   // one possible reading error
        EXPECT_TRUE(pcm == ImageBytes(2, 0, kTrackBlocks));
        ASSERT_EQ(r.Failures.size(), 1u);
        EXPECT_TRUE(r.Failures[0].Cleared);
        EXPECT_TRUE(r.Read.Suspicious.empty());
        if (method == ReadMethod::TestAndCopy) {
            EXPECT_EQ(r.Read.TestCrc, r.Read.CopyCrc);
        }
    }
}

// Without a read method given, the recording takes the profile's: the
// window's F12 reads as the Options say.
TEST_F(ReadMethodTest, TheProfilesReadMethodIsTheDefault)
{
    aspi::CFaults faults;
    faults.m_Damage.push_back({kTrackBlocks + 30, kTrackBlocks + 32, 0.05});
    Install(image, aspi::CPersonality(), faults);
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        settings::ReadMethod.Write(method);
        const QString wav = Path(method ? "secure.wav" : "burst.wav");
        ASSERT_EQ(Record(wav, 0, kTrackBlocks, 2), 0);
        EXPECT_EQ(WavData(wav) == ImageBytes(2, 0, kTrackBlocks), method == 1);
    }
    EXPECT_TRUE(trace.Has("Track#02: Read method: Secure"));
}

// Pointers claimed and never set: a check read finds the damage they miss
// where it falls on a checked range, and from there every range is read
// twice; honest pointers pass every check.
TEST_F(ReadMethodTest, PointersThatMissDamageAreFoundAndNotUsed)
{
    for (aspi::C2Pointers c2 : {aspi::C2Pointers::NeverSet, aspi::C2Pointers::Honest}) {
        SCOPED_TRACE(int(c2));
        aspi::CFaults faults;
        faults.m_Damage.push_back({kTrackBlocks, kTrackBlocks + 19, 0.05});   // the track's first blocks
        faults.m_C2 = c2;
        QByteArray pcm;
        const TrackReport r = Rip(faults, Options(ReadMethod::Secure), 2, &pcm);
        EXPECT_TRUE(pcm == ImageBytes(2, 0, kTrackBlocks));
        const bool lies = c2 == aspi::C2Pointers::NeverSet;
        EXPECT_EQ(r.Read.C2Wrong, lies);
        EXPECT_EQ(TrackReadLines(r).contains(
                      "C2 error pointers: they missed damage at 00:00.00; every range read twice from there"),
                  lies);
        EXPECT_LE(r.Read.ReadsPerSector(), lies ? 2.25 : 1.25);
    }
}

namespace {

// The layer, except that READ CD with the error field answers ILLEGAL
// REQUEST, invalid field in CDB: a drive whose page 2Ah claims pointers it
// does not give.
uint32_t RefuseC2(void* srb)
{
    auto* r = static_cast<SRB_ExecSCSICmd*>(srb);
    if (r->SRB_Cmd == SC_EXEC_SCSI_CMD && r->CDBByte[0] == 0xBE && (r->CDBByte[9] & 0x06)) {
        std::memset(r->SenseArea, 0, sizeof r->SenseArea);
        r->SenseArea[0] = 0x70;
        r->SenseArea[2] = 0x05;
        r->SenseArea[7] = 10;
        r->SenseArea[12] = 0x24;
        r->SRB_TargStat = 0x02;
        r->SRB_Status = SS_ERR;
        return SS_ERR;
    }
    return aspi::SendCommand(srb);
}

} // namespace

TEST_F(ReadMethodTest, PointersTheDriveRefusesAreDoneWithout)
{
    aspi::CFaults faults;
    faults.m_Damage.push_back({kTrackBlocks + 200, kTrackBlocks + 210, 0.05});
    faults.m_C2 = aspi::C2Pointers::Honest;   // claimed in page 2Ah
    Install(image, aspi::CPersonality(), faults);
    g_SendASPI32Command = RefuseC2;
    MSF start, end;
    end.SetFrames(static_cast<int32_t>(kTrackBlocks));
    CTrackExtractor extractor(device, dev, toc, true, windows, &trace, nullptr);
    extractor.SetReadOptions(Options(ReadMethod::Secure));
    const QString wav = Path("refused.wav");
    ASSERT_EQ(extractor.RecordTrack(wav, start, end, 2, SaveWav, false, 128), 0);
    EXPECT_TRUE(WavData(wav) == ImageBytes(2, 0, kTrackBlocks));
    const TrackReport& r = extractor.LastReport();
    EXPECT_TRUE(r.Read.C2Refused);
    EXPECT_FALSE(r.Read.C2);
    EXPECT_TRUE(r.Failures.empty());
    EXPECT_TRUE(TrackReadLines(r).contains(
        "C2 error pointers: claimed by the drive, but refused by READ CD; every range read twice"));
}
