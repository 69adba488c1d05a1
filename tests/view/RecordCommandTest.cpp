// F12 Record on a started view over a virtual drive: the proposal, the
// single-track selection, the overwrite questions, several tracks with
// Cancel and Cancel All, the ranges of several tracks, the spin-up waits,
// the bit rate, and the failures before anything is recorded.
#include <QProcess>

#include "view/RecordFixture.h"

#include "output/Mp3Encoder.h"

namespace {

constexpr uint32_t kTrackBlocks = 150;

// Frames of an MPEG-1 Layer III file at kbps after its ID3v2 tag; -1 when
// a header is wrong.
int Mp3Frames(const QByteArray& mp3, int kbps)
{
    static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    const auto* p = reinterpret_cast<const unsigned char*>(mp3.constData());
    qsizetype at = 0;
    if (mp3.startsWith("ID3") && mp3.size() >= 10)
        at = 10 + ((p[6] & 0x7F) << 21 | (p[7] & 0x7F) << 14 | (p[8] & 0x7F) << 7 | (p[9] & 0x7F));
    int frames = 0;
    while (at + 4 <= mp3.size()) {
        const uint32_t h = (uint32_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
        if ((h >> 21) != 0x7FF || kBitrates[(h >> 12) & 15] != kbps)
            return -1;
        ++frames;
        at += 144 * kbps * 1000 / 44100 + ((h >> 9) & 1);
    }
    return at == mp3.size() ? frames : -1;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RecordCommand : public RecordTest {
protected:
    void SetUp() override { StartOn(aspi::MakeGeneratedDisc(3, kTrackBlocks)); }
    void SelectRows(std::initializer_list<int> rows)
    {
        bool first = true;
        for (int r : rows) {
            v.Click(r, first ? Qt::NoModifier : Qt::ControlModifier);
            first = false;
        }
    }
};

TEST_F(RecordCommand, OneTrackRecordsItsSelectionUnderTheProposal)
{
    SelectRows({1});
    v.View().SetRecordSelection(30, 120);
    PressF12();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(proposal, Path("KALVO02"));
    EXPECT_EQ(Files(), QStringList{"KALVO02.wav"});
    EXPECT_EQ(WavData(Path("KALVO02.wav")), ImageBytes(2, 30, 90));
    EXPECT_TRUE(Traced("Track#02: record from 00:00.30 to 00:01.45")) << Trace().join("|").toStdString();
    EXPECT_TRUE(Trace().filter("Record successfully in").size() == 1);
    EXPECT_TRUE(Boxes().empty());
    // The position timer stays off and Set Start / Set End disabled.
    EXPECT_EQ(v.View().m_TimerId, 0);
    EXPECT_FALSE(v.Enabled(IDC_BUTTON_SET_START));
    EXPECT_FALSE(v.Enabled(IDC_BUTTON_SET_END));
    // The progress dialog gave the main window back.
    EXPECT_TRUE(v.View().isEnabled());
}

TEST_F(RecordCommand, OverwriteQuestions)
{
    struct Case {
        const char* name;
        int safety;
        int mode;
        int answer;           // 0: no question expected
        bool recorded;
    };
    const Case cases[] = {
        {"asked, No keeps the file", 1, 0, platform::IDNO, false},
        {"asked, Yes records", 1, 0, platform::IDYES, true},
        {"not asked with the question off", 0, 0, 0, true},
        {"MP3 mode asks for the .wav path, No records nothing", 1, 1, platform::IDNO, false},
    };
    SelectRows({0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        v.s.boxes.Clear();
        QFile::remove(Path("KALVO01.mp3"));
        QFile old(Path("KALVO01.wav"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("old");
        old.close();
        settings::SafetyRequestWAVExist.Write(c.safety);
        if (c.answer)
            v.s.boxes.Answer(c.answer);
        PressF12({.mode = c.mode});
        if (c.answer) {
            ASSERT_EQ(Boxes().size(), 1u);
            EXPECT_EQ(Boxes()[0].text, "The file " + Path("KALVO01.wav") + " already exist. Do you want to overwrite it?");
            EXPECT_EQ(Boxes()[0].caption, "Overwrite existing file?");
            EXPECT_EQ(Boxes()[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
        const bool wavWritten = ReadAll(Path("KALVO01.wav")) != "old";
        const bool mp3Written = QFile::exists(Path("KALVO01.mp3"));
        EXPECT_EQ(c.mode == 0 ? wavWritten : mp3Written, c.recorded);
        if (c.mode == 1) {
            EXPECT_FALSE(wavWritten);
        }
    }

    // Several tracks: a declined question skips only that track.
    v.s.boxes.Clear();
    QFile::remove(Path("KALVO02.wav"));
    QFile::remove(Path("KALVO03.wav"));
    QFile old(Path("KALVO02.wav"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    settings::SafetyRequestWAVExist.Write(1);
    v.s.boxes.Answer(platform::IDNO);
    SelectRows({1, 2});
    PressF12();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(ReadAll(Path("KALVO02.wav")), "old");
    EXPECT_EQ(WavData(Path("KALVO03.wav")), ImageBytes(3, 0, kTrackBlocks));
}

TEST_F(RecordCommand, CancelAndCancelAllDuringTheSecondOfThreeTracks)
{
    settings::WriteLogAndCue.Write(0);   // only the tracks' files here
    struct Case {
        int button;
        QStringList files;
        const char* line;
    };
    const Case cases[] = {
        {IDCANCEL_BUTTON, {"KALVO01.wav", "KALVO03.wav"}, "Record stopped because Cancel-button pressed"},
        {IDC_REC_CANCEL_ALL, {"KALVO01.wav"}, "Record stopped because Cancel All-button pressed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        for (const QString& f : Files())
            QFile::remove(Path(f));
        v.View().OnViewCleanTrace();
        SelectRows({0, 1, 2});
        ASSERT_EQ(v.View().m_MultiSelect, 1);
        ProgressPresser presser(2, c.button);
        PressF12();
        EXPECT_TRUE(presser.Pressed());
        EXPECT_EQ(Files(), c.files);
        EXPECT_TRUE(Traced(c.line)) << Trace().join("|").toStdString();
        for (const QString& f : c.files) {
            const int track = f.mid(5, 2).toInt();
            EXPECT_EQ(WavData(Path(f)), ImageBytes(track, 0, kTrackBlocks)) << f.toStdString();
        }
        EXPECT_TRUE(v.View().isEnabled());
    }
}

class RecordRanges : public RecordTest {
protected:
    // Silent tracks of 3, 5 and 7 minutes.
    void SetUp() override { StartOn(DiscOf("aaa", {0, 13500, 36000}, 67500)); }
};

TEST_F(RecordRanges, SeveralTracksFollowTheSelection)
{
    // A selection from 4:00 to 6:00.
    for (int row : {0, 1, 2})
        v.Click(row, row ? Qt::ControlModifier : Qt::NoModifier);
    v.View().m_RecordStart = MSF(4, 0, 0);
    v.View().m_RecordEnd = MSF(6, 0, 0);
    v.View().m_RecordLength = MSF(2, 0, 0);
    PressF12();
    const QStringList lines = Trace().filter("record from");
    EXPECT_EQ(lines, (QStringList{"Track#03: record from 04:00.00 to 06:00.00",
                                  "Track#02: record from 04:00.00 to 05:00.00",
                                  "Track#01: record from 01:00.00 to 03:00.00"}));

    // The rule itself, with a selection longer than the track and none at all.
    struct Case {
        int32_t length, a, b, start, end;
    };
    const Case cases[] = {
        {13500, 18000, 27000, 4500, 13500},
        {22500, 18000, 27000, 18000, 22500},
        {31500, 18000, 27000, 18000, 27000},
        {4500, 18000, 27000, 0, 4500},       // 2 minutes of a 1-minute track: all of it
        {4500, 0, 0, 0, 4500},               // no selection: the whole track
        {4500, 4500, 4600, 4400, 4500},      // starting exactly at the end
    };
    for (const Case& c : cases) {
        MSF start, end, a, b;
        a.SetFrames(c.a);
        b.SetFrames(c.b);
        CKalvoView::ChooseTrackRange(c.length, a, b, &start, &end);
        EXPECT_EQ(start.GetFrames(), c.start) << c.length << " " << c.a;
        EXPECT_EQ(end.GetFrames(), c.end) << c.length << " " << c.a;
    }
}

TEST_F(RecordCommand, StartDriveWaitsForTheFirstTrackOrEveryConvertedOne)
{
    settings::StartDrive.Write(1);
    settings::WaitToRecord.Write(3);
    struct Case {
        int mode;
        uint64_t waited;
    };
    for (const Case& c : {Case{0, 3000}, Case{2, 9000}}) {
        SCOPED_TRACE(c.mode);
        for (const QString& f : Files())
            QFile::remove(Path(f));
        SelectRows({0, 1, 2});
        const uint64_t before = v.clock.SleptMs();
        PressF12({.mode = c.mode});
        EXPECT_EQ(v.clock.SleptMs() - before, c.waited);
        EXPECT_EQ(Files().filter(".wav").size(), 3);
        EXPECT_EQ(Files().filter(".mp3").size(), c.mode == 2 ? 3 : 0);
    }
}

TEST_F(RecordCommand, BitRateOfTheDialogAndEmptyMeans128)
{
    struct Case {
        const char* chosen;   // nullptr: leave the list alone
        int kbps;
    };
    settings::MP3Bitrate.Write(192);
    const Case cases[] = {{nullptr, 192}, {"320", 320}, {"", 128}};
    SelectRows({0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kbps);
        QFile::remove(Path("KALVO01.mp3"));
        SaveAnswer a{.mode = 1};
        if (c.chosen) {
            a.chooseBitrate = true;
            a.bitrate = c.chosen;
        }
        PressF12(a);
        const QByteArray mp3 = ReadAll(Path("KALVO01.mp3"));
        ASSERT_FALSE(mp3.isEmpty());
        EXPECT_GT(Mp3Frames(mp3, c.kbps), 0);
        EXPECT_FALSE(QFile::exists(Path("KALVO01.wav")));
        EXPECT_FALSE(Trace().filter("Reading and MP3-transformation successfully").isEmpty());
    }
}

// F12 pauses a play before anything else; left without recording, the play
// is paused as F6 leaves it, and one F6 goes on.
TEST_F(RecordCommand, APlayThatF12PausedIsPausedAfterwards)
{
    SelectRows({0});
    CKalvoView& view = v.View();
    view.OnCommand(IDC_BUTTON_PLAY);
    ASSERT_EQ(view.m_Playing, 1);
    PressF12({.result = QDialog::Rejected});
    EXPECT_EQ(view.m_TimerId, 0);
    EXPECT_EQ(view.m_Paused, 1);
    EXPECT_EQ(v.Text(IDC_BUTTON_STOP_PAUSE), "F6 Resume");
    view.OnCommand(IDC_BUTTON_STOP_PAUSE);
    EXPECT_TRUE(Traced("Resuming stopped song"));
    EXPECT_EQ(view.m_Paused, 0);
    EXPECT_NE(view.m_TimerId, 0);
    EXPECT_EQ(v.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");
}

TEST_F(RecordCommand, NothingIsRecordedWhenTheCommandStopsEarly)
{
    SelectRows({0});
    // Cancel in the dialog: quietly nothing.
    PressF12({.result = QDialog::Rejected});
    EXPECT_TRUE(Files().isEmpty());
    EXPECT_TRUE(Boxes().empty());

    // A dialog that fails, or a path it cannot give.
    PressF12({.result = 5});
    PressF12({.path = Path("no/such/folder/x.wav")});
    ASSERT_EQ(Boxes().size(), 2u);
    for (const auto& box : Boxes()) {
        EXPECT_EQ(box.text, "An error occurred during open the file dialog. Perhaps the spelling of the file is wrong.");
        EXPECT_EQ(box.caption, "KALVO");
    }

    // The encoder library is missing in an MP3 mode: its message and the trace line.
    v.s.boxes.Clear();
    {
        struct NoEncoder : platform::LibraryLoader {
            FakeAspiLayer* layer;
            platform::HMODULE Load(const std::string& n) override { return n == "BLADEENC.DLL" ? nullptr : layer->Load(n); }
            void* GetProc(platform::HMODULE m, const std::string& s) override { return layer->GetProc(m, s); }
            bool Free(platform::HMODULE m) override { return layer->Free(m); }
            std::string LastError() override { return "not found"; }
        } none;
        none.layer = &v.s.layer;
        platform::SetLibraryLoader(&none);
        PressF12({.mode = 3});
        platform::SetLibraryLoader(&loader);
    }
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_TRUE(Boxes()[0].text.contains("BLADEENC.DLL")) << Boxes()[0].text.toStdString();
    EXPECT_TRUE(Traced("Can't save a MP3-file because the BLADEENC.DLL is missing."));
    EXPECT_TRUE(Files().isEmpty());

    // The drive is not ready: the error box before the dialog.
    v.s.boxes.Clear();
    dialogs = 0;
    v.drive->Eject();
    PressF12();
    EXPECT_EQ(dialogs, 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "KALVO detected an ASPI-error");
    EXPECT_TRUE(Boxes()[0].text.contains("No CD-ROM in drive")) << Boxes()[0].text.toStdString();
    EXPECT_TRUE(Files().isEmpty());
}

} // namespace

// "Save as FLAC" of two rows: FLAC files beside each other that decode to
// the disc's audio, with track and album ReplayGain.
TEST_F(RecordCommand, SaveAsFlacWritesFlacFilesOfTheTracksAudio)
{
    SelectRows({0, 1});
    PressF12({.mode = 4});
    for (int track = 1; track <= 2; ++track) {
        SCOPED_TRACE(track);
        const QString flac = Path(qPrintable(QString::asprintf("KALVO%02i.flac", track)));
        ASSERT_TRUE(QFile::exists(flac));
        EXPECT_FALSE(QFile::exists(Path(qPrintable(QString::asprintf("KALVO%02i.wav", track)))));
        QProcess p;
        p.start("flac", {"-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=signed", flac});
        p.waitForFinished(30000);
        const QByteArray audio = p.readAllStandardOutput();
        EXPECT_EQ(audio, ImageBytes(track, 0, static_cast<uint32_t>(audio.size() / 2352)));
        EXPECT_GT(audio.size(), 0);
        QProcess tags;
        tags.start("metaflac", {"--show-tag=REPLAYGAIN_ALBUM_GAIN", "--show-tag=TRACKNUMBER", flac});
        tags.waitForFinished(30000);
        const QByteArray shown = tags.readAllStandardOutput();
        EXPECT_TRUE(shown.contains("REPLAYGAIN_ALBUM_GAIN=")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QByteArray("TRACKNUMBER=") + QByteArray::number(track))) << shown.toStdString();
    }
    EXPECT_FALSE(Trace().filter("Reading and FLAC encoding successfully").isEmpty());
}
