// The rip log of discs laid out as real ones are: an enhanced CD (audio
// session, then a data session) and a disc whose data track comes first are
// listed at the drive's own addresses, so their ids are every ripper's.
#include <gtest/gtest.h>

#include <QFile>

#include "extraction/ExtractionFixture.h"
#include "extraction/RipLog.h"

namespace {

class DiscLayoutLogTest : public ExtractionTest {
protected:
    // The log of the installed disc before any track is recorded.
    QString DiscLog()
    {
        extraction::CRipLog log;
        log.BeginDisc(dir.path(), "KALVO", extraction::DescribeRip("KALVO", dev, toc, extraction::SaveWav));
        return log.LogText();
    }
    // A cue sheet over a silent .bin of `blocks` blocks, loaded.
    aspi::DiscPtr SheetDisc(const char* text, uint32_t blocks)
    {
        QFile bin(Path("disc.bin"));
        EXPECT_TRUE(bin.open(QIODevice::WriteOnly) && bin.resize(qint64(blocks) * 2352));
        bin.close();
        QFile cue(Path("disc.cue"));
        EXPECT_TRUE(cue.open(QIODevice::WriteOnly) && cue.write(text) > 0);
        cue.close();
        std::string error;
        aspi::DiscPtr d = aspi::LoadCueSheet(Path("disc.cue").toStdString(), &error);
        EXPECT_TRUE(d) << error;
        return d;
    }
};

} // namespace

TEST_F(DiscLayoutLogTest, EnhancedAndDataFirstDiscsAreListedAtTheDrivesAddresses)
{
    struct Case {
        const char* name;
        aspi::DiscPtr disc;
        std::vector<const char*> lines;
    };
    const Case cases[] = {
        // kalvo-mkdisc --data: 13055 blocks, the data track at 12755; the last
        // audio track ends where the first session does, 11400 blocks before it
        {"enhanced", aspi::MakeDemoDisc(true),
         {"AccurateRip id: 004-00003b33-00011a81-1b00ae05", "freedb id: 1b00ae05",
          "  04  start     1065  length      290  audio", "  05  start    12755  length      300  data",
          "  lead-out 13055"}},
        // data first, the audio with a two-second pregap: no track overlaps another
        {"data first",
         SheetDisc("FILE \"disc.bin\" BINARY\n"
                   "  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n"
                   "  TRACK 02 AUDIO\n    INDEX 00 00:04:00\n    INDEX 01 00:06:00\n"
                   "  TRACK 03 AUDIO\n    INDEX 01 00:10:00\n",
                   1050),
         {"freedb id: 0d000e03", "  01  start        0  length      450  data",
          "  02  start      450  length      300  audio", "  03  start      750  length      300  audio",
          "  lead-out 1050"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!drive)
            Install(c.disc);
        drive->Insert(c.disc);
        ASSERT_EQ(device.ReadTOC(dev, toc), 1);
        const QString text = DiscLog();
        for (const char* line : c.lines)
            EXPECT_TRUE(text.contains(QString::fromUtf8(line) + "\n")) << line << "\n" << text.toStdString();
        // The window's Whole CD entry, written over the lead-out, changes nothing.
        int a = 0;
        while (!toc.Entries[a].Audio)
            ++a;
        int b = toc.TrackCount() - 1;
        while (!toc.Entries[b].Audio)
            --b;
        toc.Last = static_cast<uint8_t>(toc.Last + 1);
        TOCEntry& whole = toc.Entries[toc.Last];
        whole.Number = kWholeCdNumber;
        whole.Audio = 1;
        whole.Start = toc.Entries[a].Start;
        whole.End = toc.Entries[b].End;
        EXPECT_EQ(DiscLog(), text);
    }
}
