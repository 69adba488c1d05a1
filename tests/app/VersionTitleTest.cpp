// Version text, document title and frame caption.
#include <gtest/gtest.h>

#include "app/VersionInfo.h"
#include "app/AppFixture.h"
#include "kalvo_version.h"

TEST(VersionText, EachPartPaddedToTwoCharacters)
{
    struct Case {
        const char* fileVersion;
        const char* text;
    };
    for (const Case& c : {Case{"1, 99, 7, 29", "01.99.07.29"}, Case{"1, 10, 100, 5", "01.10.100.05"},
                          Case{"1,0,0,0", "01.00.00.00"}, Case{"  12, 3, 4, 567", "12.03.04.567"},
                          Case{"", "00.00.00.00"}, Case{"2, 1", "02.01.0.0"}})
        EXPECT_EQ(CVersionInfo::FormatVersionText(c.fileVersion), QString::fromLatin1(c.text)) << c.fileVersion;
    // The program's own block is the build's version.
    EXPECT_EQ(CVersionInfo().FileVersion(), QString::fromLatin1(KALVO_VERSION_COMMAS));
}

TEST(Title, EmptyTitleGivesKalvoAndTheVersionInTheCaption)
{
    StartedApp s;
    ASSERT_TRUE(s.Start());
    const QString version = CVersionInfo().GetFileVersionText();
    EXPECT_EQ(s.Doc().m_strVersion, version);
    // ActivateFrame has set the empty title.
    EXPECT_EQ(s.Doc().GetTitle(), "KALVO " + version);
    EXPECT_EQ(s.Frame().windowTitle(), "KALVO " + version + " - Soundwell by Brellwick");
    EXPECT_FALSE(s.Frame().windowIcon().pixmap(48, 48).isNull());   // icon 120

    s.Doc().SetTitle("42% recorded");
    EXPECT_EQ(s.Frame().windowTitle(), QStringLiteral("42% recorded - Soundwell by Brellwick"));
    s.Doc().SetTitle(QString());
    EXPECT_EQ(s.Doc().GetTitle(), "KALVO " + version);
}
