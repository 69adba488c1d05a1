// F12 Record on a started view over a virtual drive: the proposal, the
// single-track selection, the overwrite questions, several tracks with
// Cancel and Cancel All, the ranges of several tracks, the spin-up waits,
// the bit rate, and the failures before anything is recorded.
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <sys/resource.h>

#include "view/RecordFixture.h"

#include <unistd.h>

#include "app/MainFrame.h"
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

// Save as MP3 with "song.mp3" typed: that file and no other, and while it
// records the progress window and the caption name it and its size.
TEST_F(RecordCommand, Mp3RecordingNamesTheMp3FileAndItsSize)
{
    SelectRows({0});
    QString target, sizeGroup, sizeKb, caption;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dlg = dynamic_cast<CRecordProgressDlg*>(w); dlg && dlg->isVisible()) {
                target = ControlText(dlg->GetDlgItem(IDC_REC_TARGET)).value_or("");
                sizeGroup = ControlText(dlg->GetDlgItem(IDC_REC_SIZE_GROUP)).value_or("");
                sizeKb = ControlText(dlg->GetDlgItem(IDC_REC_SIZE_KB)).value_or("");
                if (v.s.doc->GetTitle().contains("extracted"))
                    caption = v.s.doc->GetTitle();
            }
    });
    look.start(0);
    PressF12({.path = Path("song.mp3"), .mode = 1, .bitrate = "128", .chooseBitrate = true});
    EXPECT_EQ(Files(), QStringList{"song.mp3"});
    EXPECT_EQ(target, Path("song.mp3"));
    EXPECT_EQ(sizeGroup, "Size of MP3-file");
    // kTrackBlocks at 128 kbit/s.
    EXPECT_EQ(sizeKb, QString::asprintf("%u kB", unsigned(uint64_t(kTrackBlocks) * 128000 / 8 / 75 / 1024)));
    EXPECT_TRUE(caption.endsWith("extracted (" + Path("song.mp3") + ")")) << caption.toStdString();
}

// A folder that takes no file: one message with the folder and the reason
// in words, whatever the number of tracks, and nothing recorded.
TEST_F(RecordCommand, AFolderThatCannotBeWrittenGivesOneMessage)
{
    // Root may write anywhere the permission bits forbid; sysfs refuses
    // even root.
    QTemporaryDir locked;
    const QString folder = geteuid() == 0 ? QStringLiteral("/sys") : locked.path();
    if (geteuid() != 0) {
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    for (bool several : {false, true}) {
        SCOPED_TRACE(several);
        v.s.boxes.Clear();
        SelectRows(several ? std::initializer_list<int>{0, 1, 2} : std::initializer_list<int>{1});
        PressF12({.path = folder + "/KALVO01"});
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_TRUE(Boxes()[0].text.startsWith("KALVO can't save in the folder " + folder)) << Boxes()[0].text.toStdString();
        EXPECT_TRUE(Boxes()[0].text.contains(": Permission denied.")) << Boxes()[0].text.toStdString();
        EXPECT_EQ(Boxes()[0].caption, "KALVO detected an error");
        EXPECT_TRUE(Files().isEmpty());
        EXPECT_EQ(Trace().filter("record from").size(), 0);
    }
    QFile::setPermissions(locked.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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

// Closing the main window while the second of three tracks records: the
// question; yes stops as Cancel All does and the window closes after it,
// no records on with the window open.
TEST_F(RecordCommand, ClosingTheWindowWhileRecordingAsksFirst)
{
    settings::WriteLogAndCue.Write(0);
    struct Case {
        int answer;
        QStringList files;
        bool open;
    };
    for (const Case& c : {Case{platform::IDYES, {"KALVO01.wav"}, false},
                          Case{platform::IDNO, {"KALVO01.wav", "KALVO02.wav", "KALVO03.wav"}, true}}) {
        SCOPED_TRACE(c.answer);
        for (const QString& f : Files())
            QFile::remove(Path(f));
        v.s.boxes.Clear();
        CMainFrame frame(*v.s.doc);
        ASSERT_EQ(frame.OnCreate(), 0);
        frame.SetView(&v.View());
        frame.show();
        SelectRows({0, 1, 2});
        bool closed = false;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dlg = dynamic_cast<CRecordProgressDlg*>(w);
                    !closed && dlg && dlg->isVisible() && dlg->windowTitle().endsWith("track 02")) {
                    closed = true;
                    v.s.boxes.Answer(c.answer);
                    EXPECT_FALSE(frame.close());   // not while it records
                }
        });
        look.start(0);
        PressF12();
        QCoreApplication::processEvents();
        ASSERT_TRUE(closed);
        ASSERT_EQ(Boxes().size(), 1u);
        EXPECT_TRUE(Boxes()[0].text.startsWith("KALVO is recording. Stop the recording and quit?"));
        EXPECT_EQ(Boxes()[0].style & platform::MB_TYPEMASK, platform::MB_YESNO);
        EXPECT_EQ(Files(), c.files);
        EXPECT_EQ(frame.isVisible(), c.open);
        EXPECT_FALSE(v.View().IsRecording());
        // Without a recording the window closes at once, without a question.
        if (c.open) {
            EXPECT_TRUE(frame.close());
            EXPECT_EQ(Boxes().size(), 1u);
        }
        frame.takeCentralWidget();
    }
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

TEST_F(RecordCommand, RepeatedTitlesOfOneRecordingGetNumberedFiles)
{
    settings::WriteLogAndCue.Write(0);
    for (int i = 0; i < 3; ++i)
        v.View().m_Toc.Entries[i].Title = "Allegro";
    SelectRows({0, 1, 2});
    PressF12();
    // no question about the file the same recording just wrote
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Files(), (QStringList{"Allegro (2).wav", "Allegro (3).wav", "Allegro.wav"}));
    EXPECT_EQ(WavData(Path("Allegro (3).wav")), ImageBytes(3, 0, kTrackBlocks));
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

// A second of the first track's tone in front of its INDEX 01: a hidden
// track, listed under track 1's row and recorded with every track.
class RecordHidden : public RecordTest {
protected:
    void SetUp() override
    {
        auto d = std::make_shared<aspi::CDiscImage>(*aspi::MakeGeneratedDisc(2, kTrackBlocks));
        d->m_Tracks[0].m_Index0 = 0;
        d->m_Tracks[0].m_Start = 75;
        StartOn(d);
    }
};

TEST_F(RecordHidden, EveryTrackIncludesTheHiddenTrackUnderTrack1sRow)
{
    QTreeWidget& list = *v.View().m_lstTOC;
    ASSERT_EQ(list.topLevelItemCount(), 2);
    ASSERT_EQ(list.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->child(0)->text(0), "00 - Hidden track before track 1");
    EXPECT_EQ(list.topLevelItem(1)->childCount(), 0);
    v.Click(0, Qt::NoModifier);
    v.Click(1, Qt::ControlModifier);
    PressF12();
    QStringList files = Files();
    EXPECT_EQ(files.filter(".wav"), (QStringList{"KALVO00.wav", "KALVO01.wav", "KALVO02.wav"}));
    QByteArray front(75 * 2352, '\0');
    disc->ReadBlocks(0, 75, reinterpret_cast<uint8_t*>(front.data()));
    EXPECT_TRUE(WavData(Path("KALVO00.wav")) == front);
    EXPECT_EQ(files.filter(".cue").size(), 1);
    QFile cue(Path(files.filter(".cue").value(0)));
    ASSERT_TRUE(cue.open(QIODevice::ReadOnly));
    EXPECT_TRUE(cue.readAll().contains("FILE \"KALVO00.wav\" WAVE\r\n  TRACK 01 AUDIO\r\n    INDEX 00 00:00:00\r\n"));

    // one track of the two is not every track: no track 00
    for (const QString& f : Files())
        QFile::remove(Path(f));
    v.Click(1, Qt::NoModifier);
    PressF12();
    EXPECT_EQ(Files(), QStringList{"KALVO02.wav"});
}

// A single of one track: recording it whole is a rip of the disc, with its
// log and cue sheet; a part of it is not.
class RecordSingle : public RecordTest {
protected:
    void SetUp() override { StartOn(aspi::MakeGeneratedDisc(1, kTrackBlocks)); }
};

TEST_F(RecordSingle, TheWholeOnlyTrackGetsALogAndACueSheet)
{
    v.Click(0, Qt::NoModifier);
    PressF12();
    const QStringList files = Files();
    EXPECT_EQ(files.size(), 3) << files.join(",").toStdString();
    EXPECT_EQ(files.filter(".log").size(), 1) << files.join(",").toStdString();
    EXPECT_EQ(files.filter(".cue").size(), 1) << files.join(",").toStdString();
    for (const QString& f : files)
        QFile::remove(Path(f));
    v.View().SetRecordSelection(30, 120);
    PressF12();
    EXPECT_EQ(Files(), QStringList{"KALVO01.wav"});
}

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
    // The encoders of several tracks work on worker threads while the drive reads on.
    EXPECT_EQ(Trace().filter("the FLAC encoding goes on").size(), 2) << Trace().join("|").toStdString();
    EXPECT_TRUE(Traced("Track#02: FLAC encoding successfully: " + Path("KALVO02.flac")));
}

namespace {

constexpr uint32_t kMinute = 4500;   // blocks

// Several minute-long tracks to MP3 on one encoder, so that the encoding
// lasts beyond the reading of the next tracks.
class RecordOnEncoders : public RecordTest {
protected:
    void SetUp() override
    {
        StartOn(aspi::MakeGeneratedDisc(3, kMinute));
        settings::EncoderThreads.Write(1);
    }
    void SelectAll()
    {
        v.Click(0, Qt::NoModifier);
        v.Click(1, Qt::ControlModifier);
        v.Click(2, Qt::ControlModifier);
    }
    // The file of a track holds every frame of blocks of audio.
    bool Complete(const QString& name, uint32_t blocks)
    {
        return Mp3Frames(ReadAll(Path(name)), 128) >= static_cast<int>(uint64_t(blocks) * 588 / 1152);
    }
};

} // namespace

// Cancel and Cancel All while a track is read and once only the encoders
// work: every file left is complete, nothing else is in the folder.
TEST_F(RecordOnEncoders, CancelStopsReadingAndEncodingAndLeavesNoPartialFile)
{
    settings::WriteLogAndCue.Write(0);
    const QStringList all = {"KALVO01.mp3", "KALVO02.mp3", "KALVO03.mp3"};
    struct Case {
        const char* name;
        bool encodingDialog;  // the encoding dialog once every track is read, else the reading's of track 2
        int button;
        QStringList complete; // the files there must be ("*": each but the track pressed)
        QStringList maybe;    // those that may be there (complete) or gone
        const char* line;
    };
    const Case cases[] = {
        {"Cancel while track 2 is read", false, IDCANCEL_BUTTON, {"KALVO01.mp3", "KALVO03.mp3"}, {},
         "Record stopped because Cancel-button pressed"},
        {"Cancel All while track 2 is read", false, IDC_REC_CANCEL_ALL, {}, {"KALVO01.mp3"},
         "Record stopped because Cancel All-button pressed"},
        {"Cancel of the track encoding", true, IDCANCEL_BUTTON, {"*"}, {},
         "Track#%1: Record stopped because Cancel-button pressed, %2 removed"},
        {"Cancel All of the encoders", true, IDC_REC_CANCEL_ALL, {}, all,
         "Track#%1: Record stopped because Cancel All-button pressed, %2 removed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& f : Files())
            QFile::remove(Path(f));
        v.View().OnViewCleanTrace();
        SelectAll();
        ProgressPresser presser(2, c.button, c.encodingDialog);
        gEncoderHeld = true;   // until the press: the encoders are still at work then, however fast
        PressF12({.mode = 1});
        gEncoderHeld = false;
        ASSERT_TRUE(presser.Pressed()) << Trace().join("|").toStdString();
        const QString pressed = QString::asprintf("KALVO%02i.mp3", presser.Track());
        QStringList complete = c.complete;
        if (complete == QStringList{"*"}) {
            complete.clear();
            for (const QString& f : all)
                if (f != pressed)
                    complete << f;
        }
        EXPECT_FALSE(complete.contains(pressed));
        for (const QString& f : complete)
            EXPECT_TRUE(Complete(f, kMinute)) << f.toStdString();
        for (const QString& f : Files()) {
            EXPECT_TRUE(complete.contains(f) || c.maybe.contains(f)) << "left over: " << f.toStdString();
            EXPECT_TRUE(Complete(f, kMinute)) << f.toStdString();
        }
        const QString line = QString::fromLatin1(c.line);
        EXPECT_TRUE(Traced(c.encodingDialog ? line.arg(presser.Track(), 2, 10, QChar('0')).arg(Path(pressed)) : line))
            << Trace().join("|").toStdString();
        EXPECT_TRUE(v.View().isEnabled());
        if (!c.encodingDialog && c.button == IDCANCEL_BUTTON) {
            EXPECT_TRUE(presser.EncodingLine().startsWith("Encoding 1 track (")) << presser.EncodingLine().toStdString();
        }
    }
}

// An encoder that fails (the file may not grow past a size the middle track
// needs) fails that track only: the others are encoded and the log is written.
class RecordEncoderError : public RecordTest {
protected:
    void SetUp() override { StartOn(DiscOf("aaa", {0, 1500, 6000}, 7500)); }   // 20 s, 60 s, 20 s
};

TEST_F(RecordEncoderError, AnEncoderErrorFailsThatTrackOnly)
{
    v.Click(0, Qt::NoModifier);
    v.Click(1, Qt::ControlModifier);
    v.Click(2, Qt::ControlModifier);
    {
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit limit = old;
        limit.rlim_cur = 600 * 1024;   // an MP3 of 20 s at 128 kbps is 320 kB, one of 60 s 960 kB
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        PressF12({.mode = 1});
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
    }
    EXPECT_GT(Mp3Frames(ReadAll(Path("KALVO01.mp3")), 128), 1500 * 588 / 1152);
    EXPECT_GT(Mp3Frames(ReadAll(Path("KALVO03.mp3")), 128), 1500 * 588 / 1152);
    EXPECT_FALSE(QFile::exists(Path("KALVO02.mp3")));
    EXPECT_FALSE(Trace().filter("MP3-transformation error").isEmpty()) << Trace().join("|").toStdString();
    EXPECT_EQ(Trace().filter(QRegularExpression("^Track#0[13]: MP3 encoding successfully")).size(), 2);
    EXPECT_FALSE(Trace().filter("Rip log ").isEmpty()) << Trace().join("|").toStdString();
}
