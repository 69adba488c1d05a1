#include "EncoderFixture.h"
#include "OutputTestSupport.h"
#include "common/TempProfile.h"
#include "output/ConvertCommand.h"
#include "output/Mp3Encoder.h"
#include "output/ProgressDialog.h"
#include "output/WaveFile.h"
#include "platform/Dialogs.h"
#include "platform/MessageBox.h"
#include "resources/resource_output.h"

#include <QRegularExpression>
#include "settings/SettingsTable.h"

#include <gtest/gtest.h>

#include "platform/Clock.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <map>

namespace {

// Keeps what the conversion shows.
class RecordingProgress : public output::IMp3Progress, public output::IDocumentTitle {
public:
    void ShowInput(const QString& text) override { texts[IDC_MP3_INPUT] = text; }
    void ShowOutput(const QString& text) override { texts[IDC_MP3_OUTPUT] = text; }
    void ShowBitrate(const QString& text) override { texts[IDC_MP3_BITRATE] = text; }
    void ShowDone(const QString& text) override { texts[IDC_MP3_DONE] = text; }
    void ShowElapsed(const QString& text) override { texts[IDC_MP3_ELAPSED] = text; }
    void SetProgressRange(int low, int high) override { range = {low, high}; }
    void SetProgressPos(int pos) override { positions.push_back(pos); }
    void Pump() override
    {
        ++pumps;
        if (onPump)
            onPump(pumps);
    }
    void SetTitle(const QString& title) override { titles.push_back(title); }

    std::map<int, QString> texts;
    std::pair<int, int> range;
    std::vector<int> positions;
    std::vector<QString> titles;
    int pumps = 0;
    std::function<void(int)> onPump;
};

class ConvertTest : public CFakeEncoderFixture {
protected:
    void SetUp() override
    {
        CFakeEncoderFixture::SetUp();
        settings::SafetyRequestMP3Exist.Write(0);
    }
    uint64_t HashOf(const QByteArray& b) const
    {
        return Fnv1a(FakeBladeState().hash, reinterpret_cast<const unsigned char*>(b.constData()), static_cast<size_t>(b.size()));
    }
};

TEST_F(ConvertTest, OnlyStereo16Bit44100IsAccepted)
{
    struct Case { const char* name; uint16_t channels; uint32_t rate; uint16_t bits; };
    const Case cases[] = {{"mono.wav", 1, 44100, 16}, {"8bit.wav", 2, 44100, 8}, {"48k.wav", 2, 48000, 16}};
    for (const Case& c : cases) {
        const QString wav = Path(c.name);
        ASSERT_TRUE(WriteFile(wav, MakeWav(c.channels, c.rate, c.bits, LoudFrames(100), true)));
        CMp3Encoder enc;
        EXPECT_EQ(enc.ConvertFile(wav, QString(), 128), -1);
        EXPECT_EQ(enc.ErrorText(), "Can't convert wave-file " + wav
                                       + ".\nWrong format! Only 16-bit, stereo, 44100Hz sample-rate is a valid format.");
        EXPECT_FALSE(QFileInfo::exists(CMp3Encoder::Mp3PathFor(wav)));
    }
    CMp3Encoder enc;
    EXPECT_EQ(enc.ConvertFile(Path("none.wav"), QString(), 128), -1);
    EXPECT_EQ(enc.ErrorText(), "Can't open wave-file " + Path("none.wav") + "! Error# 2");

    // The audio cannot be reached after the chunks were read.
    const QString wav = Path("good.wav");
    ASSERT_TRUE(WriteFile(wav, MakeWav(2, 44100, 16, LoudFrames(100), true)));
    FailingFileIo io;
    io.failSeeks = true;
    output::ScopedFileIo scoped(io);
    EXPECT_EQ(enc.ConvertFile(wav, QString(), 128), -1);
    EXPECT_EQ(enc.ErrorText(), "Can't open wave-file " + wav + "!");
    EXPECT_FALSE(QFileInfo::exists(Path("good.mp3")));
}

TEST_F(ConvertTest, WrittenWavConvertsExactlyItsData)
{
    const QString wav = Path("rec.wav");
    const QByteArray audio = LoudFrames(588 * 75); // one second: 19 whole chunks and a part
    {
        CWaveFile w(output::SilenceSettings{false, false, 0});
        ASSERT_EQ(w.Open(wav, 75), 0);
        ASSERT_EQ(w.Write(audio.constData(), static_cast<size_t>(audio.size())), 0);
        ASSERT_EQ(w.Finish(), 0);
    }
    RecordingProgress progress;
    CMp3Encoder enc;
    enc.SetProgress(&progress);
    enc.SetDocument(&progress);
    ASSERT_EQ(enc.ConvertFile(wav, QString(), 192), 0) << enc.ErrorText().toStdString();
    EXPECT_EQ(Fake().samplesTotal, uint64_t(audio.size() / 2));
    EXPECT_EQ(Fake().hash, HashOf(audio));
    const size_t chunks = (audio.size() + 4607) / 4608;
    ASSERT_EQ(Fake().encodeCalls.size(), chunks);
    EXPECT_EQ(Fake().encodeCalls.back(), uint32_t(audio.size() / 2 - (chunks - 1) * 2304));
    EXPECT_EQ(Fake().config, ExpectedConfig(192));

    EXPECT_EQ(progress.texts[IDC_MP3_INPUT], wav);
    EXPECT_EQ(progress.texts[IDC_MP3_OUTPUT], Path("rec.mp3"));
    EXPECT_EQ(progress.texts[IDC_MP3_BITRATE], "192 kBit/sec");
    EXPECT_EQ(progress.texts[IDC_MP3_DONE], "Done: 100.00%");
    EXPECT_EQ(progress.range, std::make_pair(0, 65534));
    EXPECT_EQ(progress.positions.back(), 65535);
    EXPECT_EQ(progress.pumps, int(chunks));
    ASSERT_GE(progress.titles.size(), 2u);
    const float first = 4608.0f / static_cast<float>(audio.size());
    EXPECT_EQ(progress.titles.front(), QString::asprintf("%0.2f%% converted (%s)", first * 100.0,
                                                         Path("rec.mp3").toUtf8().constData()));
    EXPECT_EQ(progress.titles.back(), QString());
    EXPECT_EQ(ReadAll(Path("rec.mp3")).size(), qsizetype(4 * chunks + 3));
}

TEST_F(ConvertTest, WithoutListTheDataRunsToTheEnd)
{
    const QByteArray audio = LoudFrames(3000);
    QByteArray file = MakeWav(2, 44100, 16, audio, false);
    // A data size field beyond the end of the file does not matter either.
    file[42] = '\x10';
    const QString wav = Path("nolist.wav");
    ASSERT_TRUE(WriteFile(wav, file));
    CMp3Encoder enc;
    ASSERT_EQ(enc.ConvertFile(wav, Path("out.mp3"), 128), 0);
    EXPECT_EQ(Fake().hash, HashOf(audio));

    // An empty data chunk followed by its list encodes nothing.
    Fake().Reset();
    ASSERT_TRUE(WriteFile(wav, MakeWav(2, 44100, 16, QByteArray(), true)));
    ASSERT_EQ(enc.ConvertFile(wav, Path("out.mp3"), 128), 0);
    EXPECT_EQ(Fake().samplesTotal, 0u);
}

TEST_F(ConvertTest, ChunksAfterTheDataAreNotAudio)
{
    const QByteArray audio = LoudFrames(3000);
    QByteArray tag = "id3 ";
    PutLe32(tag, 10);
    tag += QByteArray(10, '\x7F');
    QByteArray list = "LIST";
    PutLe32(list, 4);
    list += "INFO";
    const struct {
        const char* name;
        QByteArray after;
    } cases[] = {{"a tag chunk at the end", tag}, {"a tag chunk before the list", tag + list}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Reset();
        const QString wav = Path("tagged.wav");
        ASSERT_TRUE(WriteFile(wav, MakeWav(2, 44100, 16, audio, false) + c.after));
        CMp3Encoder enc;
        ASSERT_EQ(enc.ConvertFile(wav, Path("out.mp3"), 128), 0);
        EXPECT_EQ(Fake().samplesTotal, uint64_t(audio.size() / 2));
        EXPECT_EQ(Fake().hash, HashOf(audio));
    }
}

TEST_F(ConvertTest, TheInputIsNeverItsOwnOutput)
{
    // The input named as the output (also through another name): refused
    // before anything is truncated, whatever the overwrite setting.
    const QString wav = Path("keep.wav");
    const QByteArray bytes = MakeWav(2, 44100, 16, LoudFrames(5000), true);
    ASSERT_TRUE(WriteFile(wav, bytes));
    ASSERT_TRUE(QFile::link(wav, Path("alias.mp3")));
    for (const int ask : {0, 1}) {
        for (const QString& target : {wav, Path("alias.mp3")}) {
            SCOPED_TRACE((target + " ask " + QString::number(ask)).toStdString());
            settings::SafetyRequestMP3Exist.Write(ask);
            m_boxes.Clear();
            m_boxes.Answer(platform::IDYES);
            CMp3Encoder enc;
            EXPECT_EQ(enc.ConvertFile(wav, target, 128), -1);
            EXPECT_EQ(enc.ErrorText(), "Can't create file " + target + ".\nPerhaps an other application uses this file!");
            EXPECT_TRUE(m_boxes.Boxes().empty());
            EXPECT_EQ(ReadAll(wav), bytes);
            EXPECT_EQ(Fake().inits, 0);
        }
    }
}

TEST_F(ConvertTest, CancelLeavesNoMp3File)
{
    const QString wav = Path("long.wav");
    ASSERT_TRUE(WriteFile(wav, MakeWav(2, 44100, 16, LoudFrames(588 * 300), true)));
    QMainWindow frame;
    frame.show();
    CMp3Encoder enc;
    ASSERT_TRUE(enc.CreateProgress(nullptr, nullptr));
    EXPECT_FALSE(frame.isEnabled());
    auto* dlg = dynamic_cast<QWidget*>(enc.Progress());
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->windowTitle(), "KALVO: Save MP3");
    auto* cancel = qobject_cast<QPushButton*>(::GetDlgItem(dlg, IDCANCEL_BUTTON));
    ASSERT_NE(cancel, nullptr);
    // The click waits in the queue until the conversion pumps after its first chunk.
    int chunksSeen = 0;
    QTimer::singleShot(0, cancel, [&] { chunksSeen = int(Fake().encodeCalls.size()); cancel->click(); });
    EXPECT_EQ(enc.ConvertFile(wav, QString(), 128), -3);
    EXPECT_EQ(enc.ErrorText(), "Cancel-Button pressed");
    EXPECT_EQ(chunksSeen, 1);
    EXPECT_EQ(Fake().encodeCalls.size(), 1u); // stopped before the next chunk
    EXPECT_EQ(Fake().deinits, 1);
    EXPECT_FALSE(QFileInfo::exists(Path("long.mp3")));
    EXPECT_EQ(qobject_cast<QLabel*>(::GetDlgItem(dlg, IDC_MP3_BITRATE))->text(), "128 kBit/sec");
    EXPECT_EQ(qobject_cast<QLineEdit*>(::GetDlgItem(dlg, IDC_MP3_INPUT))->text(), wav);
    EXPECT_EQ(qobject_cast<QProgressBar*>(::GetDlgItem(dlg, IDC_MP3_PROGRESS))->maximum(), 65534);
    enc.DestroyProgress();
    EXPECT_TRUE(frame.isEnabled());
}

TEST_F(ConvertTest, CancelLeavesNoMp3FileEvenWhenTheStreamEndFails)
{
    const QString wav = Path("c.wav");
    ASSERT_TRUE(WriteFile(wav, MakeWav(2, 44100, 16, LoudFrames(588 * 20), true)));
    struct Case { const char* name; uint32_t deinitError; QByteArray failPrefix; };
    const Case cases[] = {{"flush fails", 9, {}}, {"last write fails", 0, "END"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Reset();
        Fake().deinitError = c.deinitError;
        FailingFileIo io;
        io.failPrefix = c.failPrefix;
        output::ScopedFileIo scoped(io);
        CMp3Encoder enc;
        RecordingProgress progress;
        progress.onPump = [&](int) { enc.OnCancel(); };
        enc.SetProgress(&progress);
        EXPECT_EQ(enc.ConvertFile(wav, QString(), 128), -3);
        EXPECT_EQ(enc.ErrorText(), "Cancel-Button pressed");
        EXPECT_EQ(Fake().encodeCalls.size(), 1u);
        EXPECT_FALSE(QFileInfo::exists(Path("c.mp3")));
    }
}

TEST_F(ConvertTest, FailuresInTheLoopKeepTheFirstText)
{
    const QString wav = Path("f.wav");
    ASSERT_TRUE(WriteFile(wav, MakeWav(2, 44100, 16, LoudFrames(588 * 20), true)));
    struct Case { const char* name; int encodeFailAt; int64_t failAfterBytes; int failReadAt; int result; QString text; bool mp3Left; };
    const Case cases[] = {
        {"encoder", 2, -1, -1, -3, "beEncodeChunk() failed (4)", false},
        {"write", -1, 8, -1, -3, "Write error in " + m_dir.path() + ": No space left on device", false},
        {"read", -1, -1, 2, -3, "Read error", false},
    };
    const int fds = OpenFdCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Reset();
        Fake().encodeFailAt = c.encodeFailAt;
        Fake().encodeError = 4;
        FailingFileIo io;
        io.failAfterBytes = c.failAfterBytes;
        io.failReadAt = c.failReadAt;
        output::ScopedFileIo scoped(io);
        CMp3Encoder enc;
        EXPECT_EQ(enc.ConvertFile(wav, QString(), 128), c.result);
        EXPECT_EQ(enc.ErrorText(), c.text);
        EXPECT_EQ(Fake().closes, 1);
        EXPECT_EQ(QFileInfo::exists(Path("f.mp3")), c.mp3Left);
        EXPECT_EQ(OpenFdCount(), fds); // input and output closed, the lock released
    }
    // A rejected overwrite.
    ASSERT_TRUE(WriteFile(Path("f.mp3"), "earlier"));
    settings::SafetyRequestMP3Exist.Write(1);
    m_boxes.Answer(platform::IDNO);
    CMp3Encoder enc;
    EXPECT_EQ(enc.ConvertFile(wav, QString(), 128), -1);
    EXPECT_EQ(enc.ErrorText(), "Cant't create MP3-file. The file already exists.");
    Fake().initError = 3;
    settings::SafetyRequestMP3Exist.Write(0);
    EXPECT_EQ(enc.ConvertFile(wav, QString(), 128), -3);
    EXPECT_EQ(enc.ErrorText(), "Error opening encoding stream (3)");
    EXPECT_EQ(OpenFdCount(), fds);
}

TEST_F(ConvertTest, MenuCommandAsksForBothFilesAndTellsTheResult)
{
    const QString wav = Path("Artist - Song.wav");
    ASSERT_TRUE(WriteFile(wav, MakeWav(2, 44100, 16, LoudFrames(5000), true)));
    settings::DefaultSavePath.Write(m_dir.path() + "/");
    settings::MP3Bitrate.Write(256);
    const QString chosenMp3 = Path("chosen");
    platform::ManualClock clock;   // "in 0 s" even on a busy machine
    platform::ScopedClock scopedClock(clock);

    std::vector<QString> titles, proposed, folders;
    platform::ScopedModalHook hook([&](QDialog& d) {
        auto& fd = dynamic_cast<QFileDialog&>(d);
        titles.push_back(fd.windowTitle());
        folders.push_back(fd.directory().absolutePath());
        proposed.push_back(fd.selectedFiles().value(0));
        fd.selectFile(titles.size() == 1 ? wav : chosenMp3);
        return int(QDialog::Accepted);
    });
    OnFileConvertWavToMp3(nullptr);
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[0], "KALVO: Select file (16bit, stereo, 44,1 KHz) to convert to MP3");
    EXPECT_EQ(folders[0], m_dir.path());
    EXPECT_EQ(titles[1], "KALVO: Save MP3-file");
    EXPECT_EQ(proposed[1], Path("Artist - Song"));
    EXPECT_EQ(Fake().config, ExpectedConfig(256));
    EXPECT_TRUE(QFileInfo::exists(chosenMp3 + ".mp3"));
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    // The seconds are the real time it took: 0 on a quiet machine, more under a sanitizer.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Convert WAV -> MP3 successfully in \\d+ s$"))
                    .match(m_boxes.Boxes()[0].text)
                    .hasMatch())
        << m_boxes.Boxes()[0].text.toStdString();
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "KALVO");

    // A failed conversion tells why.
    m_boxes.Clear();
    titles.clear();
    Fake().deinitError = 12;
    OnFileConvertWavToMp3(nullptr);
    ASSERT_EQ(m_boxes.Boxes().size(), 1u);
    EXPECT_EQ(m_boxes.Boxes()[0].text, "Convert WAV -> MP3 stopped because an error occured:\nbeExitStream failed (12)");

    // Cancelling the first dialog ends the command quietly.
    m_boxes.Clear();
    platform::ScopedModalHook cancel([](QDialog&) { return int(QDialog::Rejected); });
    OnFileConvertWavToMp3(nullptr);
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

} // namespace
