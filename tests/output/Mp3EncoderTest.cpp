#include "EncoderFixture.h"
#include "OutputTestSupport.h"
#include "common/TempProfile.h"
#include "output/Mp3Encoder.h"
#include "platform/MessageBox.h"
#include "settings/SettingsTable.h"

#include <gtest/gtest.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>

FakeBladeState& Fake()
{
    static FakeBladeState* state = [] {
        void* h = dlopen(FAKE_BLADEENC, RTLD_NOW);
        return h ? reinterpret_cast<FakeStateFn>(dlsym(h, "fakeState"))() : nullptr;
    }();
    return *state;
}

namespace {

class Mp3EncoderTest : public CFakeEncoderFixture {};

TEST_F(Mp3EncoderTest, MissingLibraryShowsItsMessageOncePerAttempt)
{
    EncoderLoader missing("");
    platform::ScopedLibraryLoader scoped(missing);
    CMp3Encoder enc;
    EXPECT_FALSE(enc.LoadEncoder(true));
    EXPECT_FALSE(enc.BindEncoder(true));
    EXPECT_EQ(enc.ErrorText(), "Can't load BLADEENC.DLL !");
    ASSERT_EQ(m_boxes.Boxes().size(), 2u);
    const QString& text = m_boxes.Boxes()[0].text;
    EXPECT_TRUE(text.startsWith("ERROR: Can't load BLADEENC.DLL\nMake sure BLADEENC.DLL is placed in WINDOWS, "
                                "WNDOWS/SYSTEM or KALVO.exe-directory.\n\n"));
    EXPECT_TRUE(text.contains("LAME"));
    EXPECT_TRUE(text.contains("libmp3lame0"));
    EXPECT_TRUE(text.endsWith("Pay attention to the copyright of the owner of the codec!\n"
                              "The author of KALVO claims no responsibility of copyrightviolations!"));
    EXPECT_EQ(m_boxes.Boxes()[0].caption, "KALVO");

    EXPECT_FALSE(enc.LoadEncoder(false)); // no box without showMessage
    EXPECT_EQ(m_boxes.Boxes().size(), 2u);
    EXPECT_EQ(missing.loads, 3);
}

TEST_F(Mp3EncoderTest, LibraryWithoutVersionIsRejected)
{
    EncoderLoader noVersion(FAKE_BLADEENC_NOVERSION);
    platform::ScopedLibraryLoader scoped(noVersion);
    CMp3Encoder enc;
    EXPECT_TRUE(enc.LoadEncoder(true));
    EXPECT_FALSE(enc.BindEncoder(true));
    EXPECT_EQ(enc.ErrorText(), "Unable to get BLADEENC interface.");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(Mp3EncoderTest, BlocksAreEncodedInWholeChunks)
{
    struct CountingIo : output::FileIo {
        ssize_t Write(int fd, const void* buf, size_t n) override
        {
            ++writes;
            return FileIo::Write(fd, buf, n);
        }
        int writes = 0;
    } io;
    output::ScopedFileIo scoped(io);
    CMp3Encoder enc;
    const QString wav = Path("track01.wav");
    ASSERT_TRUE(enc.OpenStream(wav, 27 * 2352, 160));
    EXPECT_EQ(Fake().versions, 1);
    EXPECT_EQ(Fake().config, ExpectedConfig(160));
    EXPECT_EQ(enc.Mp3Path(), Path("track01.mp3"));
    const QByteArray block = LoudFrames(27 * 588);
    size_t calls = 0;
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(enc.EncodeBlock(block.constData(), 27 * 2352));
        EXPECT_GE(enc.PendingCount(), 1u);
        EXPECT_LE(enc.PendingCount(), 2304u);
        for (; calls < Fake().encodeCalls.size(); ++calls)
            EXPECT_EQ(Fake().encodeCalls[calls], 2304u);
    }
    const uint32_t rest = enc.PendingCount();
    ASSERT_TRUE(enc.CloseStream());
    ASSERT_EQ(Fake().encodeCalls.size(), calls + 1);
    EXPECT_EQ(Fake().encodeCalls.back(), rest);
    EXPECT_EQ(Fake().samplesTotal, 7u * 31752u); // every sample exactly once
    QByteArray all;
    for (int i = 0; i < 7; ++i)
        all += block;
    EXPECT_EQ(Fake().hash, Fnv1a(FakeBladeState().hash, reinterpret_cast<const unsigned char*>(all.constData()),
                                 static_cast<size_t>(all.size())));
    EXPECT_EQ(Fake().deinits, 1);
    EXPECT_EQ(Fake().closes, 1);
    const QByteArray mp3 = ReadAll(enc.Mp3Path());
    EXPECT_EQ(mp3.size(), qsizetype(4 * (calls + 1) + 3));
    EXPECT_TRUE(mp3.endsWith("CHNKEND"));
    EXPECT_EQ(io.writes, 1) << "the frames are gathered into one write";
    // The information frame is written once the file holds the whole stream, before the stream closes.
    EXPECT_EQ(Fake().tagWrites, 1);
    // ... into the file still under its temporary name beside the MP3 name.
    EXPECT_EQ(QFileInfo(QString::fromStdString(Fake().tagPath)).absolutePath(), QFileInfo(enc.Mp3Path()).absolutePath());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(Fake().tagPath)).fileName().contains(".mp3.kalvo-"));
    EXPECT_EQ(Fake().tagFileSize, mp3.size());
    EXPECT_EQ(Fake().closesBeforeTag, 0);
}

TEST_F(Mp3EncoderTest, NoInformationFrameForAFailedFile)
{
    FailingFileIo io;
    io.failAfterBytes = 8;
    output::ScopedFileIo scoped(io);
    CMp3Encoder enc;
    ASSERT_TRUE(enc.OpenStream(Path("w.wav"), 27 * 2352, 128));
    const QByteArray block = LoudFrames(27 * 588);
    EXPECT_FALSE(enc.EncodeBlock(block.constData(), 27 * 2352) && enc.CloseStream());
    enc.CloseStream();
    EXPECT_EQ(Fake().tagWrites, 0);
}

TEST_F(Mp3EncoderTest, ExistingFileAndTheOverwriteQuestion)
{
    const QString mp3 = Path("song.mp3");
    struct Case { int setting; int answer; bool created; size_t boxes; };
    const Case cases[] = {{0, 0, true, 0}, {1, platform::IDYES, true, 1}, {1, platform::IDNO, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting * 10 + c.answer);
        ASSERT_TRUE(WriteFile(mp3, "old contents"));
        settings::SafetyRequestMP3Exist.Write(c.setting);
        m_boxes.Clear();
        if (c.answer)
            m_boxes.Answer(c.answer);
        CMp3Encoder enc;
        EXPECT_EQ(enc.CreateOutput(Path("song.wav"), QString()), c.created);
        ASSERT_EQ(m_boxes.Boxes().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(m_boxes.Boxes()[0].text, "The file " + mp3 + " already exist. Do you want to overwrite it?");
            EXPECT_EQ(m_boxes.Boxes()[0].caption, "Overwrite existing file?");
            EXPECT_EQ(m_boxes.Boxes()[0].style, platform::MB_YESNO); // Yes and No, no icon
        }
        if (!c.created) {
            EXPECT_EQ(enc.ErrorText(), "Cant't create MP3-file. The file already exists.");
        }
        // The old file stays whole until the new one is complete and takes its place.
        EXPECT_EQ(QFileInfo(mp3).size(), 12);
    }
}

TEST_F(Mp3EncoderTest, Mp3NameStaysBesideTheInput)
{
    const std::pair<QString, QString> cases[] = {
        {"/music/a.wav", "/music/a.mp3"},
        {"/music/a.b.wav", "/music/a.b.mp3"},
        {"/music/track01", "/music/track01.mp3"},
        {"/music/cd.1/track01", "/music/cd.1/track01.mp3"},
        {"track", "track.mp3"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CMp3Encoder::Mp3PathFor(in), out) << in.toStdString();
}

TEST_F(Mp3EncoderTest, EveryStreamFailureLeavesItsText)
{
    struct Case {
        const char* name;
        void (*arrange)(FakeBladeState&);
        int64_t failAfterBytes; // output writes fail beyond this
        bool opens;
        QString text;
    };
    const Case cases[] = {
        {"init", [](FakeBladeState& s) { s.initError = 2; }, -1, false, "Error opening encoding stream (2)"},
        {"encode", [](FakeBladeState& s) { s.encodeFailAt = 3; s.encodeError = 5; }, -1, true, "beEncodeChunk() failed (5)"},
        {"last chunk", [](FakeBladeState& s) { s.encodeFailAt = 13; s.encodeError = 6; }, -1, true, "beEncodeChunk() failed (6)"},
        {"deinit", [](FakeBladeState& s) { s.deinitError = 9; }, -1, true, "beExitStream failed (9)"},
        {"write", [](FakeBladeState&) {}, 8, true, "Write error in " + m_dir.path() + ": No space left on device"},
        {"last write", [](FakeBladeState&) {}, 13 * 4, true, "Write error in " + m_dir.path() + ": No space left on device"},
    };
    const QByteArray block = LoudFrames(27 * 588);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fake().Reset();
        c.arrange(Fake());
        FailingFileIo io;
        io.failAfterBytes = c.failAfterBytes;
        output::ScopedFileIo scoped(io);
        CMp3Encoder enc;
        settings::SafetyRequestMP3Exist.Write(0);
        ASSERT_EQ(enc.OpenStream(Path("f.wav"), 27 * 2352, 128), c.opens);
        bool ok = c.opens;
        if (ok)
            ok = enc.EncodeBlock(block.constData(), 27 * 2352);
        if (ok)
            ok = enc.CloseStream();
        else if (c.opens)
            enc.CloseStream(); // after a failed block the stream ends without the library
        EXPECT_FALSE(ok);
        EXPECT_EQ(enc.ErrorText(), c.text);
        EXPECT_EQ(Fake().closes, Fake().inits - (c.opens ? 0 : 1)); // every started stream is closed once
        EXPECT_FALSE(QFileInfo::exists(Path("f.mp3")));                 // and a failed one leaves no file
    }
}

TEST_F(Mp3EncoderTest, OutputThatCannotBeCreated)
{
    settings::SafetyRequestMP3Exist.Write(0);
    const QString held = Path("held.mp3");
    ASSERT_TRUE(WriteFile(held, "being written"));
    const int other = ::open(QFile::encodeName(held).constData(), O_RDWR);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    for (const QString& mp3 : {Path("missing/x.mp3"), held}) {
        CMp3Encoder enc;
        EXPECT_FALSE(enc.CreateOutput(QString(), mp3));
        EXPECT_EQ(enc.ErrorText(), "Can't create file " + mp3 + ".\nPerhaps an other application uses this file!");
    }
    EXPECT_EQ(ReadAll(held), "being written");
    ::close(other);
}

} // namespace
