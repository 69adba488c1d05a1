// The ID3v2.4 tags of recorded MP3 files, read back with TagLib: the disc's
// CD-Text or cdplayer.ini titles in every MP3 save mode, UTF-8 intact, the
// program's default titles left out, and no tags in a File-menu conversion.
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "ExtractionFixture.h"
#include "common/TitledCue.h"
#include "discinfo/CdTextTitles.h"
#include "discinfo/DiscInfo.h"
#include "output/Id3Tags.h"
#include "output/Mp3Encoder.h"
#include "platform/PrivateProfile.h"
#include "settings/SettingsTable.h"

namespace {

using extraction::SaveMp3;
using extraction::SaveWav;
using extraction::SaveWavThenMp3;
using extraction::SaveWavThenMp3DeleteWav;

struct ReadTags {
    bool id3v2 = false, id3v1 = false, ape = false;
    unsigned version = 0;
    std::map<std::string, QString> frames;   // frame id: text

    QString operator[](const char* id) const
    {
        const auto it = frames.find(id);
        return it == frames.end() ? QStringLiteral("<none>") : it->second;
    }
};

ReadTags TagsOf(const QString& path)
{
    ReadTags r;
    TagLib::MPEG::File f(QFile::encodeName(path).constData(), false);
    if (!f.isValid())
        return r;
    r.id3v1 = f.hasID3v1Tag();
    r.ape = f.hasAPETag();
    r.id3v2 = f.hasID3v2Tag();
    if (r.id3v2) {
        r.version = f.ID3v2Tag()->header()->majorVersion();
        for (const auto& [id, list] : f.ID3v2Tag()->frameListMap())
            r.frames[std::string(id.data(), id.size())] = QString::fromStdString(list.front()->toString().to8Bit(true));
    }
    return r;
}

class Mp3TagsTest : public ExtractionTest {
protected:
    // The titled cue sheet's disc in the drive; its titles looked up as Read TOC does.
    void InstallTitledDisc(const char* identity)
    {
        std::string error;
        aspi::DiscPtr d = aspi::LoadCueSheet(WriteTitledCue(dir.path()).toStdString(), &error);
        ASSERT_TRUE(d) << error;
        Install(d);
        CdTextInfo text;
        ASSERT_EQ(device.ReadCdText(dev, text), 1);
        toc.MediaIdentity = identity;
        LookupTitles(toc, text, source);
    }
    int RecordTagged(const QString& wav, uint8_t track, uint8_t mode)
    {
        extraction::CTrackExtractor extractor(device, dev, toc, retryRead, windows, &trace, nullptr);
        MSF end;
        end.SetFrames(kTitledCueBlocksPerTrack);
        return extractor.RecordTrack(wav, MSF(0, 0, 0), end, track, mode, false, 128,
                                     output::Mp3TagsFor(toc, track - 1));
    }
    TitleSource source = TitleSource::None;
};

} // namespace

TEST_F(Mp3TagsTest, CdTextTitlesInEveryMp3SaveMode)
{
    InstallTitledDisc("7E57");
    ASSERT_EQ(source, TitleSource::CdText);
    struct Case {
        uint8_t mode;
        uint8_t track;
        const char* title;
    } cases[] = {{SaveMp3, 1, "Première"}, {SaveWavThenMp3, 3, "Déjà Vu"}, {SaveWavThenMp3DeleteWav, 2, "<none>"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        const QString wav = Path(qPrintable(QString("m%1.wav").arg(c.mode)));
        ASSERT_GE(RecordTagged(wav, c.track, c.mode), 0) << trace.lines.join("|").toStdString();
        const ReadTags t = TagsOf(CMp3Encoder::Mp3PathFor(wav));
        ASSERT_TRUE(t.id3v2);
        EXPECT_EQ(t.version, 4u);
        EXPECT_FALSE(t.id3v1 || t.ape);
        EXPECT_EQ(t["TIT2"], QString::fromUtf8(c.title));   // track 2 is still "Title 02"
        EXPECT_EQ(t["TPE1"], "Café Ensemble");
        EXPECT_EQ(t["TALB"], "Café Déjà Vu");
        EXPECT_EQ(t["TRCK"], QString("%1/3").arg(c.track));
        EXPECT_TRUE(t["TSSE"].startsWith("KALVO 1.")) << t["TSSE"].toStdString();
    }
    // The encoder's frames follow the tag: the file still plays as a whole.
    TagLib::MPEG::File f(QFile::encodeName(Path("m1.mp3")).constData(), true);
    EXPECT_NEAR(f.audioProperties()->lengthInMilliseconds(), 2000, 100);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(Mp3TagsTest, DatabaseTitlesWinAndKeepTheirCharacters)
{
    TempProfile own;
    ASSERT_TRUE(platform::WritePrivateProfileString("7E57", "artist", "東京 Trio", kCdPlayerIni));
    ASSERT_TRUE(platform::WritePrivateProfileString("7E57", "title", "東京", kCdPlayerIni));
    ASSERT_TRUE(platform::WritePrivateProfileString("7E57", "1", "夜の歌 – Nachtlied", kCdPlayerIni));
    InstallTitledDisc("7E57");
    ASSERT_EQ(source, TitleSource::Database);
    ASSERT_GE(RecordTagged(Path("t.wav"), 2, SaveMp3), 0);
    const ReadTags t = TagsOf(Path("t.mp3"));
    EXPECT_EQ(t["TIT2"], "夜の歌 – Nachtlied");
    EXPECT_EQ(t["TPE1"], "東京 Trio");
    EXPECT_EQ(t["TALB"], "東京");
    EXPECT_EQ(t["TRCK"], "2/3");
}

TEST_F(Mp3TagsTest, DefaultTitlesAreNotTags)
{
    settings::WriteReplayGain.Write(0);   // only the title frames counted here
    Install(aspi::MakeGeneratedDisc(2, 150, 300));   // two audio tracks and a data track
    toc.MediaIdentity = "1234";
    LookupDiscInfo(toc);
    ASSERT_EQ(toc.Artist, "Unknown Artist");
    ASSERT_GE(Record(Path("x.wav"), 0, 150, 2, SaveMp3), 0);
    ASSERT_GE(extraction::CTrackExtractor(device, dev, toc, retryRead, windows, &trace, nullptr)
                  .RecordTrack(Path("y.wav"), MSF(0, 0, 0), MSF(0, 2, 0), 2, SaveMp3, false, 128,
                               output::Mp3TagsFor(toc, 1)),
              0);
    const ReadTags given = TagsOf(Path("y.mp3"));
    EXPECT_EQ(given.frames.size(), 2u) << "only the track number and the encoder";
    EXPECT_EQ(given["TRCK"], "2/2");
    EXPECT_TRUE(given["TSSE"].startsWith("KALVO"));
    // A caller that gives no tags still names the encoder.
    const ReadTags none = TagsOf(Path("x.mp3"));
    EXPECT_EQ(none.frames.size(), 1u);
    EXPECT_TRUE(none["TSSE"].startsWith("KALVO"));

    for (const char* text : {"?", "Unknown Artist", "Unknown Title", "Title 01", "Title 17", " Title 02 ", ""})
        EXPECT_TRUE(output::IsDefaultTitle(text)) << text;
    for (const char* text : {"Title", "Title 1a", "My Title 01", "Unknown", "Data track"})
        EXPECT_FALSE(output::IsDefaultTitle(text)) << text;
}

TEST_F(Mp3TagsTest, FileMenuConversionOfAKalvoWavHasNoTags)
{
    InstallTitledDisc("7E57");
    ASSERT_EQ(RecordTagged(Path("k.wav"), 1, SaveWav), 0);
    CMp3Encoder encoder;
    ASSERT_TRUE(encoder.LoadEncoder(false));
    ASSERT_EQ(encoder.ConvertFile(Path("k.wav"), Path("k.mp3"), 128), 0) << encoder.ErrorText().toStdString();
    const ReadTags t = TagsOf(Path("k.mp3"));
    EXPECT_FALSE(t.id3v2 || t.id3v1 || t.ape);
}

TEST(Mp3Tags, TagsOfTheTableOfContents)
{
    TOCInfo toc;
    toc.Clear();
    toc.Last = 3;   // data, audio, audio, Whole CD
    for (int i = 0; i < 4; ++i) {
        toc.Entries[i].Number = i == 3 ? kWholeCdNumber : uint8_t(i);
        toc.Entries[i].Audio = i != 0;
        toc.Entries[i].Title = QString("T%1").arg(i);
    }
    toc.Artist = "A";
    toc.Title = "D";
    const output::Mp3Tags second = output::Mp3TagsFor(toc, 2);
    EXPECT_EQ(second.Title, "T2");
    EXPECT_EQ(second.Artist, "A");
    EXPECT_EQ(second.Album, "D");
    EXPECT_EQ(second.Track, 2);
    EXPECT_EQ(second.TrackCount, 2);
    const output::Mp3Tags whole = output::Mp3TagsFor(toc, 3);
    EXPECT_EQ(whole.Track, 0);
    EXPECT_TRUE(whole.Title.isEmpty());
    EXPECT_EQ(whole.Album, "D");
    // A file that is not an MP3 file is refused, untouched.
    QTemporaryDir dir;
    const QString path = dir.filePath("not.mp3");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an mp3 file at all");
    f.close();
    EXPECT_EQ(output::WriteId3Tags(path, second, "KALVO"), -1);
    EXPECT_EQ(QFileInfo(path).size(), 22);
}
