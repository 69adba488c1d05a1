#include "OutputTestSupport.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "output/WaveFile.h"
#include "platform/Clock.h"
#include "platform/FreeDiskSpace.h"
#include "platform/MessageBox.h"
#include "settings/SettingsTable.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <clocale>

namespace {

const output::SilenceSettings kNoTrim{false, false, 0};

// The error box of the writer, as the user reads it.
QString SaveErrorText(const char* module, const QString& function, const QString& action, int number)
{
    return QString("Modul: \t\t") + module + "\nFunction: \t\t" + function + "\nAction: \t\t" + action
        + "\nErrornumber: \t" + QString::number(number) + "\n\n";
}

class WaveFileTest : public ::testing::Test {
protected:
    QString Path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // Writes the buffers through a writer with the given trimming; returns the data bytes kept.
    QByteArray WriteAndFinish(const output::SilenceSettings& s, const std::vector<QByteArray>& buffers)
    {
        const QString path = Path("t.wav");
        {
            CWaveFile wav(s);
            EXPECT_EQ(wav.Open(path, 100), 0);
            for (const QByteArray& b : buffers)
                EXPECT_EQ(wav.Write(b.constData(), static_cast<size_t>(b.size())), 0);
            EXPECT_EQ(wav.Finish(), 0);
        }
        const QByteArray file = ReadAll(path);
        const uint32_t size = Le32At(file, 42);
        EXPECT_EQ(file.size(), qsizetype(size) + 132);
        return file.mid(46, size);
    }

    QTemporaryDir m_dir;
    RecordedBoxes m_boxes;
};

QByteArray Frame(int16_t l, int16_t r)
{
    QByteArray b(4, 0);
    std::memcpy(b.data(), &l, 2);
    std::memcpy(b.data() + 2, &r, 2);
    return b;
}
QByteArray Silent(size_t frames) { return QByteArray(static_cast<qsizetype>(frames * 4), 0); }

TEST_F(WaveFileTest, ThousandFramesGiveTheExactLayout)
{
    // A date in August, in a locale whose month names are not English when the system has one.
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    std::tm tm{};
    tm.tm_year = 99; tm.tm_mon = 7; tm.tm_mday = 12; tm.tm_hour = 14; tm.tm_min = 3; tm.tm_sec = 55; tm.tm_isdst = -1;
    clock.SetNow(std::mktime(&tm));
    const char* oldLocale = std::setlocale(LC_TIME, nullptr);
    const std::string saved = oldLocale ? oldLocale : "C";
    std::setlocale(LC_TIME, "de_DE.UTF-8");

    const QString path = Path("track.wav");
    const QByteArray audio = LoudFrames(1000 * 588);
    {
        CWaveFile wav(kNoTrim);
        ASSERT_EQ(wav.Open(path, 1000), 0);
        for (qsizetype at = 0; at < audio.size(); at += 63504)
            ASSERT_EQ(wav.Write(audio.constData() + at, static_cast<size_t>(std::min<qsizetype>(63504, audio.size() - at))), 0);
        ASSERT_EQ(wav.Finish(), 0);
        EXPECT_FALSE(wav.IsOpen());
    }
    std::setlocale(LC_TIME, saved.c_str());

    const QByteArray f = ReadAll(path);
    ASSERT_EQ(f.size(), 2352000 + 132);
    EXPECT_EQ(f.left(4), "RIFF");
    EXPECT_EQ(Le32At(f, 4), uint32_t(f.size() - 8));
    EXPECT_EQ(f.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(Le32At(f, 16), 18u);
    EXPECT_EQ(f.mid(20, 18), QByteArray::fromHex("0100" "0200" "44ac0000" "10b10200" "0400" "1000" "0000"));
    EXPECT_EQ(f.mid(38, 4), "data");
    EXPECT_EQ(Le32At(f, 42), 2352000u);
    EXPECT_EQ(f.mid(46, audio.size()), audio);

    const QByteArray list = f.mid(46 + 2352000);
    EXPECT_EQ(list.left(4), "LIST");
    EXPECT_EQ(Le32At(list, 4), 78u);
    EXPECT_EQ(list.mid(8, 8), "INFOISFT");
    EXPECT_EQ(Le32At(list, 16), 19u);
    EXPECT_EQ(list.mid(20, 20), QByteArray("KALVO by Brellwick \0", 20));
    EXPECT_EQ(list.mid(40, 4), "ICRD");
    EXPECT_EQ(Le32At(list, 44), 21u);
    EXPECT_EQ(list.mid(48, 22), QByteArray("1999-Aug-12, 14:03:55\0", 22));
    EXPECT_EQ(list.mid(70, 4), "ISRF");
    EXPECT_EQ(Le32At(list, 74), 8u);
    EXPECT_EQ(list.mid(78), "AUDIO-CD");
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(WaveFileTest, StandardReaderAcceptsFullAndEmptyFiles)
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 not installed";
    struct Case { const char* name; size_t frames; };
    for (const Case c : {Case{"full.wav", 588 * 10}, Case{"empty.wav", 0}}) {
        const QString path = Path(c.name);
        {
            CWaveFile wav(kNoTrim);
            ASSERT_EQ(wav.Open(path, 10), 0);
            const QByteArray audio = LoudFrames(c.frames);
            ASSERT_EQ(wav.Write(audio.constData(), static_cast<size_t>(audio.size())), 0);
            ASSERT_EQ(wav.Finish(), 0);
        }
        if (c.frames == 0) { // the list follows the data header directly
            EXPECT_EQ(ReadAll(path).mid(38, 12), QByteArray("data\0\0\0\0LIST", 12));
        }
        QProcess py;
        py.start(python, {QStringLiteral("-c"),
                          QStringLiteral("import sys, wave\nw = wave.open(sys.argv[1])\n"
                                         "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes(), "
                                         "w.getcomptype())"),
                          path});
        ASSERT_TRUE(py.waitForFinished(30000));
        EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
        EXPECT_EQ(py.readAllStandardOutput().trimmed().toStdString(), QString::asprintf("2 2 44100 %zu NONE", c.frames).toStdString());
    }
}

TEST_F(WaveFileTest, SilentFramesByThreshold)
{
    struct Case { int16_t l, r; int32_t threshold; bool silent; };
    const Case cases[] = {
        {0, 0, 0, true},     {0, 1, 0, false},     {1, 0, 0, false},
        {-10, 10, 10, true}, {-11, 0, 10, false},  {0x12F8, 0, 10, false},
        {-32768, 0, 127, false}, {0, -32768, 127, false}, {127, -127, 127, true},
    };
    for (const Case& c : cases) {
        const QByteArray f = Frame(c.l, c.r);
        EXPECT_EQ(output::IsSilentFrame(reinterpret_cast<const unsigned char*>(f.constData()), c.threshold), c.silent)
            << c.l << "/" << c.r << " threshold " << c.threshold;
    }
}

TEST_F(WaveFileTest, LeadingSilenceSpansBuffers)
{
    const QByteArray loud = LoudFrames(500);
    const QByteArray kept = WriteAndFinish({true, false, 0},
                                           {Silent(15876), Silent(15876), Silent(15876), Silent(100) + loud, Silent(50)});
    // The data starts with the first loud frame; silence after it stays.
    EXPECT_EQ(kept, loud + Silent(50));
}

TEST_F(WaveFileTest, TrailingSilenceEndsAfterTheLastLoudFrame)
{
    // The last loud frame starts 3000 bytes before the end: 2996 bytes go.
    const QByteArray head = Silent(10) + LoudFrames(2000);
    const QByteArray lastLoud = Frame(5, -7);
    const QByteArray kept = WriteAndFinish({false, true, 0}, {head + lastLoud + Silent(749)});
    EXPECT_EQ(kept, head + lastLoud);

    // Quiet frames within the threshold count as silence, one above it does not.
    const QByteArray quiet = Frame(3, -3) + Frame(0, 2);
    EXPECT_EQ(WriteAndFinish({false, true, 3}, {head + Frame(4, 0) + quiet}), head + Frame(4, 0));
}

TEST_F(WaveFileTest, AllSilentGivesAnEmptyDataChunk)
{
    EXPECT_TRUE(WriteAndFinish({true, true, 0}, {Silent(15876), Silent(1000)}).isEmpty());
    EXPECT_TRUE(WriteAndFinish({false, true, 0}, {Silent(15876), Silent(1000)}).isEmpty());
    EXPECT_EQ(WriteAndFinish({false, false, 0}, {Silent(1000)}).size(), 4000);
}

TEST_F(WaveFileTest, SettingsAreReadAtConstruction)
{
    TempProfile profile;
    settings::DeleteNullSamplesStart.Write(0);
    settings::DeleteNullSamplesEnd.Write(1);
    settings::DeleteNullSamplesThreshold.Write(10);
    const QString path = Path("settings.wav");
    const QByteArray body = Silent(20) + Frame(11, 0) + Frame(-10, 10);
    {
        CWaveFile wav;
        settings::DeleteNullSamplesEnd.Write(0); // too late for this writer
        ASSERT_EQ(wav.Open(path, 1), 0);
        ASSERT_EQ(wav.Write(body.constData(), static_cast<size_t>(body.size())), 0);
        ASSERT_EQ(wav.Finish(), 0);
    }
    const QByteArray f = ReadAll(path);
    EXPECT_EQ(f.mid(46, Le32At(f, 42)), Silent(20) + Frame(11, 0)); // only the end trimmed
}

TEST_F(WaveFileTest, TrailingSearchReadsWholeBlocks)
{
    FailingFileIo io;
    output::ScopedFileIo scoped(io);
    const QByteArray head = LoudFrames(512);
    // 100 blocks of 2048 silent bytes behind one of sound.
    const QByteArray kept = WriteAndFinish({false, true, 0}, {head, Silent(512 * 50), Silent(512 * 50)});
    EXPECT_EQ(kept, head);
    EXPECT_EQ(io.preads, 101); // one read per 512 frames, and the block with sound
}

TEST_F(WaveFileTest, ShortFreeSpaceCreatesNoFile)
{
    // 1000 frames make a file of 2352000 + 132 bytes (header and list included)
    const struct {
        uint64_t freeBytes;
        bool fits;
    } cases[] = {{1000000, false}, {2352000 + 46, false}, {2352000 + 131, false}, {2352000 + 132, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeBytes);
        m_boxes.Clear();
        const uint64_t freeBytes = c.freeBytes;
        platform::SetFreeSpaceQuery([freeBytes](const QString&) {
            return std::optional<platform::DiskSpace>({freeBytes, QStringLiteral("/media/music/")});
        });
        const QString path = Path("big.wav");
        CWaveFile wav(kNoTrim);
        const int opened = wav.Open(path, 1000);
        platform::SetFreeSpaceQuery({});
        if (c.fits) {
            EXPECT_EQ(opened, 0);
            EXPECT_TRUE(m_boxes.Boxes().empty());
            continue;
        }
        EXPECT_EQ(opened, 1);
        EXPECT_FALSE(QFileInfo::exists(path));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text,
                  "Not enough Memory to save the WAV-file to drive /media/music/ !\n\nYou need 2352132 bytes.");
        EXPECT_EQ(m_boxes.Boxes()[0].caption, "KALVO");
    }
}

// The sizes a finished file states against what it holds: the RIFF size is
// the file length - 8, the data size ends either at the end of the file or
// at a complete information list. Returns the data bytes it holds.
QByteArray CheckConsistentWav(const QByteArray& file)
{
    EXPECT_GE(file.size(), 46);
    if (file.size() < 46)
        return {};
    EXPECT_EQ(file.left(4), "RIFF");
    EXPECT_EQ(Le32At(file, 4), uint32_t(file.size() - 8));
    EXPECT_EQ(file.mid(38, 4), "data");
    const uint32_t dataSize = Le32At(file, 42);
    const qsizetype end = 46 + qsizetype(dataSize);
    EXPECT_TRUE(file.size() == end || file.size() == end + 86) << file.size() << " bytes, data " << dataSize;
    if (file.size() == end + 86) {
        EXPECT_EQ(file.mid(end, 12), QByteArray("LIST") + QByteArray::fromHex("4e000000") + "INFO");
        EXPECT_EQ(file.mid(end + 12, 4), "ISFT");
        EXPECT_EQ(file.mid(end + 12 + 28 + 8 + 22, 4), "ISRF");
    }
    return file.mid(46, dataSize);
}

// The audio of the disk-full tests: 40 reads of 27 blocks, which the writer
// puts into the file in pieces ending at multiples of kPiece, the last at Finish.
constexpr off_t kBlock = 63504;
constexpr int kBlocks = 40;
constexpr off_t kAllData = 46 + kBlocks * kBlock;
constexpr off_t kPiece = off_t(output::CChunkWriter::kGatherBytes);
// The reads whose ends lie in the first `pieces` pieces: what a file whose
// next piece failed keeps, and the read during which that piece was written.
constexpr int BlocksIn(int pieces) { return int((pieces * kPiece - 46) / kBlock); }

QByteArray FortyBlocks()
{
    QByteArray audio;
    for (int i = 0; i < kBlocks; ++i)
        audio += LoudFrames(kBlock / 4, i + 1);
    return audio;
}

TEST_F(WaveFileTest, AudioGoesOutInAlignedPieces)
{
    struct RecordingIo : output::FileIo {
        ssize_t Write(int fd, const void* buf, size_t n) override
        {
            writes.push_back({::lseek(fd, 0, SEEK_CUR), off_t(n)});
            return FileIo::Write(fd, buf, n);
        }
        std::vector<std::pair<off_t, off_t>> writes;   // offset, bytes
    } io;
    const QByteArray audio = FortyBlocks();
    {
        output::ScopedFileIo scoped(io);
        CWaveFile wav(kNoTrim);
        ASSERT_EQ(wav.Open(Path("pieces.wav"), kBlocks * 27), 0);
        for (int i = 0; i < kBlocks; ++i)
            ASSERT_EQ(wav.Write(audio.constData() + i * kBlock, kBlock), 0);
        ASSERT_EQ(wav.Finish(), 0);
    }
    std::vector<std::pair<off_t, off_t>> large;
    for (const auto& w : io.writes)
        if (w.second > 4096)
            large.push_back(w);
    std::vector<std::pair<off_t, off_t>> expected = {{46, kPiece - 46}};
    for (off_t at = kPiece; at < kAllData; at += kPiece)
        expected.push_back({at, std::min(kPiece, kAllData - at)});
    EXPECT_EQ(large, expected);
    EXPECT_EQ(CheckConsistentWav(ReadAll(Path("pieces.wav"))), audio);
}

TEST_F(WaveFileTest, AFullDiskLeavesSizesThatMatchTheFile)
{
    const struct {
        const char* name;
        off_t limit;           // bytes the file can grow to
        int writesDone;        // Write calls that return 0
        int blocksKept;
        bool listKept;
        int finished;          // what Finish returns
    } cases[] = {
        {"first piece cut short", kPiece - 1000, BlocksIn(1), 0, true, 0},
        {"second piece cut short", 2 * kPiece - 1000, BlocksIn(2), BlocksIn(1), true, 0},
        {"last piece cut short, at Finish", kAllData - 1000, kBlocks, BlocksIn(int(kAllData / kPiece)), true, ENOSPC},
        {"inside the list header", kAllData + 10, kBlocks, kBlocks, false, ENOSPC},
        {"inside the first text", kAllData + 12 + 8 + 7, kBlocks, kBlocks, false, ENOSPC},
        {"on the first pad byte", kAllData + 12 + 8 + 19, kBlocks, kBlocks, false, ENOSPC},
        {"one byte short of the list", kAllData + 85, kBlocks, kBlocks, false, ENOSPC},
        {"everything fits", kAllData + 86, kBlocks, kBlocks, true, 0},
    };
    const QByteArray audio = FortyBlocks();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        const QString path = Path("full.wav");
        int finished = -99;
        {
            FailingFileIo io;
            io.fileLimit = c.limit;
            output::ScopedFileIo scoped(io);
            CWaveFile wav(kNoTrim);
            ASSERT_EQ(wav.Open(path, kBlocks * 27), 0);
            for (int i = 0; i < kBlocks; ++i)
                EXPECT_EQ(wav.Write(audio.constData() + i * kBlock, kBlock), i < c.writesDone ? 0 : -1) << i;
            finished = wav.Finish();
        }
        const QByteArray file = ReadAll(path);
        EXPECT_EQ(CheckConsistentWav(file), audio.left(c.blocksKept * kBlock));
        EXPECT_EQ(file.size(), 46 + c.blocksKept * kBlock + (c.listKept ? 86 : 0));
        EXPECT_EQ(finished, c.finished);   // the failing step's box says which
        // one box per failing Write, and one for a failure Finish met
        const size_t writeBoxes = size_t(kBlocks - c.writesDone);
        EXPECT_EQ(m_boxes.Boxes().size(), writeBoxes + (c.finished != 0 ? 1 : 0));
        if (c.finished != 0 && c.listKept) {
            ASSERT_FALSE(m_boxes.Boxes().empty());
            EXPECT_EQ(m_boxes.Boxes().back().text,
                      SaveErrorText("Save", "mmioWrite", "Write audiodata in data chunk: " + m_dir.path() +
                                                             ": No space left on device", -1));
        }
    }
}

TEST_F(WaveFileTest, AFileSizeLimitInAChildLeavesAConsistentFile)
{
    // The real system calls under RLIMIT_FSIZE: a short write, then EFBIG;
    // once in the second piece, once in the last one (written by Finish).
    const off_t limits[] = {kPiece + kPiece / 2, kAllData - 40};
    const QByteArray audio = FortyBlocks();
    for (const off_t limit : limits) {
        SCOPED_TRACE(limit);
        const QString path = Path("limited.wav");
        QFile::remove(path);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit rl = {rlim_t(limit), rlim_t(limit)};
            if (::setrlimit(RLIMIT_FSIZE, &rl) != 0)
                ::_exit(100);
            CWaveFile wav(kNoTrim);
            if (wav.Open(path, kBlocks * 27) != 0)
                ::_exit(101);
            int failed = 0;
            for (int i = 0; i < kBlocks; ++i)
                failed += wav.Write(audio.constData() + i * kBlock, kBlock) != 0;
            const int finished = wav.Finish();
            ::_exit((failed > 0 ? 2 : 0) + (finished == 0 ? 0 : 1));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_LT(WEXITSTATUS(status), 100);
        const QByteArray file = ReadAll(path);
        EXPECT_LE(file.size(), limit);
        const QByteArray kept = CheckConsistentWav(file);
        EXPECT_EQ(kept, audio.left(kept.size()));
        EXPECT_EQ(kept.size() % kBlock, 0) << "whole reads only";
        EXPECT_LT(kept.size(), audio.size());
        // the failure was told: by the Writes, or by Finish when the last piece failed
        EXPECT_EQ(WEXITSTATUS(status), limit < 2 * kPiece ? 2 : 1);
    }
}

TEST_F(WaveFileTest, MoreDataThanRiffSizesHoldIsRefused)
{
    struct ScopedSpace {
        ScopedSpace()
        {
            platform::SetFreeSpaceQuery([](const QString&) {
                return std::optional<platform::DiskSpace>({uint64_t(1) << 40, QStringLiteral("/")});
            });
        }
        ~ScopedSpace() { platform::SetFreeSpaceQuery({}); }
    } space;
    // 1826091 frames are the most whose file stays below 4 GiB + 8 bytes.
    const uint32_t mostFrames = uint32_t(CWaveFile::kMaxDataBytes / 2352);
    EXPECT_EQ(mostFrames, 1826091u);
    {
        CWaveFile wav(kNoTrim);
        EXPECT_EQ(wav.Open(Path("huge.wav"), mostFrames + 1), EFBIG);
        EXPECT_FALSE(QFileInfo::exists(Path("huge.wav")));
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, SaveErrorText("Save", "mmioCreateChunk", "Create RIFF chunk", EFBIG));
    }
    {
        // More data than announced: writes that would pass the limit are refused.
        m_boxes.Clear();
        FailingFileIo io;
        io.discard = true;
        output::ScopedFileIo scoped(io);
        CWaveFile wav(kNoTrim);
        ASSERT_EQ(wav.Open(Path("huge.wav"), mostFrames), 0);
        const QByteArray block = LoudFrames(63504 / 4);
        uint64_t written = 0;
        while (wav.Write(block.constData(), 63504) == 0)
            written += 63504;
        EXPECT_LE(written, CWaveFile::kMaxDataBytes);
        EXPECT_GT(written + 63504, CWaveFile::kMaxDataBytes);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, SaveErrorText("Save", "mmioWrite", "Write audiodata in data chunk", -1));
        EXPECT_EQ(wav.Finish(), 0);
    }
}

TEST_F(WaveFileTest, OpenFailuresShowTheErrorBox)
{
    struct Case {
        const char* name;
        QString path;
        bool fakeSpace;
        QString function;
        QString action;
    };
    const QString held = Path("held.wav");
    ASSERT_TRUE(WriteFile(held, "other writer's bytes"));
    const int other = ::open(QFile::encodeName(held).constData(), O_RDWR);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    const Case cases[] = {
        {"no folder", Path("missing/x.wav"), false, "GetDiskFreeSpace", "Ask for free disk space"},
        {"folder not writable", QStringLiteral("/proc/kalvo-test.wav"), true, "mmioOpen", "Can't open WAV-file for saving."},
        {"held by another writer", held, false, "mmioOpen",
         "Open file " + held + ":\n\t\tFile is being used by another application and is unavailable.\n\n"
         "\t\tPlease close the other application!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.Clear();
        if (c.fakeSpace)
            platform::SetFreeSpaceQuery([](const QString&) {
                return std::optional<platform::DiskSpace>({uint64_t(1) << 40, QStringLiteral("/")});
            });
        CWaveFile wav(kNoTrim);
        const int r = wav.Open(c.path, 10);
        platform::SetFreeSpaceQuery({});
        EXPECT_NE(r, 0);
        EXPECT_FALSE(wav.IsOpen());
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].caption, "KALVO detected an error");
        EXPECT_EQ(m_boxes.Boxes()[0].text, SaveErrorText("Save", c.function, c.action, r));
    }
    EXPECT_EQ(ReadAll(held), "other writer's bytes"); // the held file is untouched
    ::close(other);

    // While a writer writes, its name holds nothing; a writer that may not
    // replace a file refuses the name another one took first.
    const QString mine = Path("mine.wav");
    CWaveFile first(kNoTrim);
    ASSERT_EQ(first.Open(mine, 1), 0);
    EXPECT_FALSE(QFileInfo::exists(mine));
    CWaveFile second(kNoTrim);
    second.SetReplace(false);
    ASSERT_EQ(second.Open(mine, 1), 0);
    EXPECT_EQ(first.Finish(), 0);
    m_boxes.Clear();
    EXPECT_EQ(second.Finish(), EEXIST);
    EXPECT_EQ(m_boxes.Boxes().size(), 1u);
}

TEST_F(WaveFileTest, EveryFailingWriteNamesItsStep)
{
    struct Case { QByteArray prefix; bool inOpen; const char* function; const char* action; };
    const Case cases[] = {
        {"RIFF", true, "mmioCreateChunk", "Create RIFF chunk"},
        {"fmt ", true, "mmioCreateChunk", "Create fmt chunk"},
        {QByteArray::fromHex("01000200"), true, "mmioWrite", "Write data in format chunk"},
        {"data", true, "mmioCreateChunk", "Create data chunk"},
        {"LIST", false, "mmioCreateChunk", "Create LIST chunk"},
        {"ISFT", false, "mmioCreateChunk", "Create Software chunk"},
        {"KALVO by", false, "mmioWrite", "Write data in Software chunk"},
        {"ICRD", false, "mmioCreateChunk", "Create date chunk"},
        {"2000-Jan", false, "mmioWrite", "Write data in date chunk"},
        {"ISRF", false, "mmioCreateChunk", "Create SourceForm chunk"},
        {"AUDIO-CD", false, "mmioWrite", "Write data in SourceForm chunk"},
    };
    platform::ManualClock clock(1000, 946728000); // 2000-01-01 12:00 UTC: January in every time zone
    platform::ScopedClock scopedClock(clock);
    const QByteArray audio = LoudFrames(100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        m_boxes.Clear();
        FailingFileIo io;
        io.failPrefix = c.prefix;
        output::ScopedFileIo scoped(io);
        CWaveFile wav(kNoTrim);
        const int opened = wav.Open(Path("fail.wav"), 1);
        int finished = 0;
        if (opened == 0) {
            ASSERT_EQ(wav.Write(audio.constData(), static_cast<size_t>(audio.size())), 0);
            finished = wav.Finish();
        }
        const int r = c.inOpen ? opened : finished;
        EXPECT_EQ(r, EIO);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        EXPECT_EQ(m_boxes.Boxes()[0].text, SaveErrorText("Save", c.function, c.action, EIO));
    }
}

TEST_F(WaveFileTest, WriteFailingMidwayReportsAndKeepsThePartialFile)
{
    FailingFileIo io;
    io.failAfterBytes = kPiece; // the second piece does not fit
    output::ScopedFileIo scoped(io);
    const QString path = Path("midway.wav");
    const QByteArray block = LoudFrames(kBlock / 4);
    {
        CWaveFile wav(kNoTrim);
        ASSERT_EQ(wav.Open(path, 27 * kBlocks), 0);
        for (int i = 0; i < BlocksIn(2); ++i)
            EXPECT_EQ(wav.Write(block.constData(), kBlock), 0);
        EXPECT_EQ(wav.Write(block.constData(), kBlock), -1);
        ASSERT_EQ(m_boxes.Boxes().size(), 1u);
        // A full disk is named with its folder and the reason in words.
        EXPECT_EQ(m_boxes.Boxes()[0].text,
                  SaveErrorText("Save", "mmioWrite", "Write audiodata in data chunk: " + m_dir.path() +
                                                         ": No space left on device", -1));
    }
    // Its sizes could not be written either: it never gets its name, and no
    // temporary file stays behind.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 0);
    EXPECT_NE(CWaveFile::Delete(path), 0);
}

TEST(WaveDate, EnglishMonthsInEveryLocale)
{
    std::tm tm{};
    tm.tm_year = 126; tm.tm_mon = 11; tm.tm_mday = 3; tm.tm_hour = 4; tm.tm_min = 5; tm.tm_sec = 6; tm.tm_isdst = -1;
    EXPECT_EQ(WaveDateText(std::mktime(&tm)), "2026-Dec-03, 04:05:06");
}

} // namespace
