// kalvo-rip in the FLAC mode: files that decode (with the flac tool and
// ffmpeg) to the image's bytes and carry their Vorbis comments, a cue sheet that names
// them and loads as a disc with the same audio, and a verify that finds
// every track the same; a run again into the folder of an interrupted rip
// keeps only the whole files of their own tracks.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstring>
#include <functional>
#include <vector>

#include <taglib/flacfile.h>
#include <taglib/xiphcomment.h>

#include "../extraction/ExtractionFixture.h"
#include "aspi/virtual/DiscImage.h"
#include "settings/SettingsTable.h"

namespace {

struct ToolRun {
    int exitCode = -1;
    QByteArray out, err;
};

ToolRun Start(const QString& program, const QStringList& args, const QString& profile = QString())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!profile.isEmpty())
        env.insert("XDG_CONFIG_HOME", profile);
    p.setProcessEnvironment(env);
    p.start(program, args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(), p.readAllStandardError()};
}

class FlacRipTest : public ExtractionTest {
protected:
    void SetUp() override
    {
        image = aspi::MakeGeneratedDisc(3, 150);
        cue = dir.filePath("disc.cue");
        std::string error;
        ASSERT_EQ(aspi::WriteCueSheet(*image, cue.toStdString(), &error), 0) << error;
        out = dir.filePath("out");
        QDir().mkpath(out);
        Install(image);
    }
    ToolRun Rip(const QStringList& args) { return Start(KALVO_RIP, args, profile.Path()); }
    // The raw audio the flac tool decodes from a file.
    static QByteArray Decoded(const QString& path)
    {
        return Start("flac", {"-d", "-s", "-c", "--force-raw-format", "--endian=little", "--sign=signed", path}).out;
    }

    aspi::DiscPtr image;
    QString cue;
    QString out;
};

} // namespace

TEST_F(FlacRipTest, FilesDecodeToTheImageAndTheirCueSheetLoadsAndVerifies)
{
    settings::WriteLogAndCue.Write(1);
    settings::FlacLevel.Write(8);
    const ToolRun run = Rip({"--image", cue, "--mode", "flac", "--out", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files),
              (QStringList{"KALVO01.flac", "KALVO02.flac", "KALVO03.flac", "Unknown Title.cue", "Unknown Title.log"}));

    for (int track = 1; track <= 3; ++track) {
        SCOPED_TRACE(track);
        const QString path = out + QString::asprintf("/KALVO%02i.flac", track);
        EXPECT_EQ(Decoded(path), ImageBytes(track, 0, 150));
        // another decoder than libFLAC's own tool
        EXPECT_EQ(Start("ffmpeg", {"-v", "quiet", "-i", path, "-f", "s16le", "-"}).out, ImageBytes(track, 0, 150)) << "ffmpeg";
        TagLib::FLAC::File file(QFile::encodeName(path).constData(), false);
        ASSERT_TRUE(file.isValid() && file.xiphComment());
        const TagLib::Ogg::FieldListMap fields = file.xiphComment()->fieldListMap();
        EXPECT_EQ(fields["TRACKNUMBER"].toString(), TagLib::String(std::to_string(track)));
        EXPECT_EQ(fields["TRACKTOTAL"].toString(), "3");
        EXPECT_TRUE(fields["ENCODER"].toString().startsWith("KALVO "));
        EXPECT_FALSE(fields.contains("TITLE")) << "a default title is no tag";
        for (const char* rg : {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK", "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"})
            EXPECT_TRUE(fields.contains(rg)) << rg;
    }
    // metaflac, as a user would look.
    const ToolRun list = Start("metaflac", {"--list", "--block-type=VORBIS_COMMENT", out + "/KALVO02.flac"});
    EXPECT_TRUE(list.out.contains("TRACKNUMBER=2")) << list.out.toStdString();

    QFile sheet(out + "/Unknown Title.cue");
    ASSERT_TRUE(sheet.open(QIODevice::ReadOnly));
    const QByteArray cueText = sheet.readAll();
    EXPECT_TRUE(cueText.contains("FILE \"KALVO01.flac\" WAVE\r\n")) << cueText.toStdString();

    // The rip's own cue sheet is a disc with the image's audio ...
    std::string error;
    const aspi::DiscPtr ripped = aspi::LoadCueSheet((out + "/Unknown Title.cue").toStdString(), &error);
    ASSERT_TRUE(ripped) << error;
    ASSERT_EQ(ripped->m_LeadOut, image->m_LeadOut);
    std::vector<uint8_t> a(image->m_LeadOut * 2352), b(a.size());
    ASSERT_TRUE(image->ReadBlocks(0, image->m_LeadOut, a.data()));
    ASSERT_TRUE(ripped->ReadBlocks(0, ripped->m_LeadOut, b.data()));
    EXPECT_TRUE(a == b);
    // ... read out of order too (the decoder seeks).
    uint8_t block[2352];
    ASSERT_TRUE(ripped->ReadBlocks(160, 1, block));
    EXPECT_EQ(0, std::memcmp(block, a.data() + 160 * 2352, 2352));

    // ... and verifies against the log.
    const ToolRun verify = Rip({"--image", out + "/Unknown Title.cue", "--verify", out + "/Unknown Title.log"});
    EXPECT_EQ(verify.exitCode, 0) << verify.out.toStdString() << verify.err.toStdString();
    EXPECT_EQ(verify.out.count(": same\n"), 3) << verify.out.toStdString();
}

TEST_F(FlacRipTest, AFileThatIsNoCdAudioIsRefusedWithItsName)
{
    // 48 kHz mono: no disc holds it.
    const QString wav = dir.filePath("mono.wav");
    ASSERT_EQ(Start("ffmpeg", {"-v", "quiet", "-f", "lavfi", "-i", "sine=frequency=440:duration=1:sample_rate=48000",
                               "-ac", "1", wav}).exitCode, 0);
    ASSERT_EQ(Start("flac", {"-s", wav, "-o", dir.filePath("mono.flac")}).exitCode, 0);
    QFile bad(dir.filePath("bad.cue"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("FILE \"mono.flac\" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    bad.close();
    std::string error;
    EXPECT_FALSE(aspi::LoadCueSheet(bad.fileName().toStdString(), &error));
    EXPECT_NE(error.find("mono.flac is not 44.1 kHz 16-bit stereo"), std::string::npos) << error;
}

TEST_F(FlacRipTest, AnInterruptedRipKeepsOnlyTheWholeFilesOfItsOwnTracks)
{
    settings::WriteLogAndCue.Write(1);
    const QString whole = dir.filePath("whole");
    QDir().mkpath(whole);
    ASSERT_EQ(Rip({"--image", cue, "--mode", "flac", "--out", whole}).exitCode, 0);
    const auto edit = [](const QString& path, const std::function<void(QByteArray&)>& change) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray b = f.readAll();
        change(b);
        f.resize(0);
        f.seek(0);
        f.write(b);
    };
    const auto tool = [](const QString& program, const QStringList& args) {
        const ToolRun run = Start(program, args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    };
    struct Case {
        const char* name;
        std::function<void(const QString& file)> change;   // of KALVO01.flac, left by the interrupted run
        bool kept;
    };
    const Case cases[] = {
        // Killed after the file got its name, before its tags were written.
        {"no tags yet", [&](const QString& f) { tool("metaflac", {"--remove-all-tags", f}); }, true},
        {"cut short", [&](const QString& f) { edit(f, [](QByteArray& b) { b.chop(1000); }); }, false},
        {"a byte of its audio changed", [&](const QString& f) { edit(f, [](QByteArray& b) { b[b.size() / 2] ^= 0x10; }); }, false},
        {"the file of track 02", [&](const QString& f) { QFile::remove(f), QFile::copy(whole + "/KALVO02.flac", f); }, false},
        {"another program's file",
         [&](const QString& f) { tool("metaflac", {"--remove-tag=ENCODER", "--set-tag=ENCODER=Other Ripper 2.1", f}); }, false},
        {"one block short",
         [&](const QString& f) {
             const QString raw = f + ".raw";
             QFile r(raw);
             ASSERT_TRUE(r.open(QIODevice::WriteOnly));
             r.write(ImageBytes(1, 0, 149));
             r.close();
             tool("flac", {"-s", "-f", "--force-raw-format", "--endian=little", "--sign=signed", "--channels=2", "--bps=16",
                           "--sample-rate=44100", raw, "-o", f});
             QFile::remove(raw);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString("again-") + c.name);
        QDir().mkpath(folder);
        for (const char* name : {"KALVO01.flac", "KALVO02.flac"})
            ASSERT_TRUE(QFile::copy(whole + "/" + name, folder + "/" + name));
        c.change(folder + "/KALVO01.flac");
        QFile left(folder + "/KALVO01.flac");
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        const QByteArray before = left.readAll();
        left.close();

        const ToolRun again = Rip({"--image", cue, "--mode", "flac", "--out", folder});
        if (c.kept) {
            ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
            EXPECT_TRUE(again.out.contains("Went on with an interrupted rip: tracks 01, 02 kept from it, the rest recorded now\n"))
                << again.out.toStdString();
            const ToolRun verify = Rip({"--image", cue, "--verify", folder + "/Unknown Title.log"});
            EXPECT_EQ(verify.exitCode, 0) << verify.out.toStdString() << verify.err.toStdString();
        } else {
            EXPECT_EQ(again.exitCode, 1);
            EXPECT_EQ(again.err, "kalvo-rip: " + (folder + "/KALVO01.flac").toUtf8() + " exists; kalvo-rip never overwrites a file\n");
            EXPECT_EQ(QDir(folder).entryList(QDir::Files), (QStringList{"KALVO01.flac", "KALVO02.flac"}));
        }
        ASSERT_TRUE(left.open(QIODevice::ReadOnly));
        EXPECT_EQ(left.readAll(), before) << "the file left is never changed";
    }
}
