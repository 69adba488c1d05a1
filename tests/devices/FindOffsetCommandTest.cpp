// Select CD-ROM's Find Offset on a virtual drive with a read offset of +667: the
// box names the offset, OK stores it as the drive's ReadOffset, Cancel
// stores nothing; a disc the database does not hold gets a box that says so.
#include <gtest/gtest.h>

#include "../extraction/ExtractionFixture.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/LoopbackHttpServer.h"
#include "common/OffsetTestDisc.h"
#include "devices/FindOffsetCommand.h"
#include "settings/SettingsTable.h"

namespace {

class FindOffsetCommandTest : public ExtractionTest {
protected:
    void SetUp() override
    {
        settings::AccurateRipUrl.Write(server.Url());
        std::string error;
        aspi::DiscPtr image = aspi::LoadCueSheet(shifted.Write(dir.path()).toStdString(), &error);
        ASSERT_TRUE(image) << error;
        aspi::CFaults faults;
        faults.m_ReadOffset = 667;
        Install(image, aspi::CPersonality(), faults);
        dev.m_Section = DriveSection(0, 0, 0);
    }
    int Stored() const { return settings::DriveReadOffset.Read(dev.m_Section); }

    ScopedOnlineLookups online{3000};
    CLoopbackHttpServer server;
    OffsetTestDisc shifted;
};

TEST_F(FindOffsetCommandTest, OkStoresTheOffsetCancelDoesNot)
{
    server.Set(shifted.Path(), {200, shifted.Response()});
    boxes.Answer(platform::IDCANCEL);
    EXPECT_EQ(RunFindOffset(dev), platform::IDCANCEL);
    EXPECT_EQ(Stored(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Read offset +667: frame 450 matches on 3 of 3 tracks (confidence 3); the tracks' checksums match\n\n"
              "OK stores +667 as this drive's read offset.");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Find read offset");

    boxes.Answer(platform::IDOK);
    EXPECT_EQ(RunFindOffset(dev), platform::IDOK);
    EXPECT_EQ(Stored(), 667);
}

TEST_F(FindOffsetCommandTest, ADiscTheDatabaseDoesNotHold)
{
    EXPECT_EQ(RunFindOffset(dev), platform::IDCANCEL);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "The offset is found only on a disc the AccurateRip database holds.\n"
                                     "AccurateRip database: this disc is not in it");
    EXPECT_EQ(Stored(), 0);
}

} // namespace
