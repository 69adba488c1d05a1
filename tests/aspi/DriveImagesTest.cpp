// The layer's image entry points: each virtual drive names what it holds
// (so several virtual drives tell apart), a real address names nothing, and
// an image put into a drive replaces its disc in memory only.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <string>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"

namespace {

std::string ImageAt(uint8_t ha, uint8_t target)
{
    char text[256] = {};
    const uint32_t n = aspi::GetDeviceImage(ha, target, 0, text, sizeof text);
    EXPECT_EQ(n, std::string(text).size());
    return text;
}

} // namespace

TEST(DriveImages, EachVirtualDriveNamesItsImageAndTakesANewOne)
{
    QTemporaryDir dir;
    const std::string cue = dir.filePath("concert.cue").toStdString();
    std::string error;
    ASSERT_EQ(aspi::WriteCueSheet(*aspi::MakeGeneratedDisc(2, 75), cue, &error), 0) << error;

    aspi::CVirtualHost host;
    host.AddDrive(aspi::MakeDemoDisc());
    host.AddDrive(aspi::MakeGeneratedDisc(12, 60 * 75));
    host.AddDrive(nullptr);
    host.AddDrive(aspi::LoadCueSheet(cue, &error));
    aspi::CScopedConfiguration installed(host);
    EXPECT_EQ(ImageAt(0, 0), "built-in demo disc");
    EXPECT_EQ(ImageAt(0, 1), "generated:12:60");
    EXPECT_EQ(ImageAt(0, 2), "no disc");
    EXPECT_EQ(ImageAt(0, 3), cue);
    EXPECT_EQ(ImageAt(0, 4), "");   // no drive there
    EXPECT_EQ(ImageAt(5, 0), "");   // no such adapter

    // A sheet into the empty tray; a broken one and a missing drive are told.
    char why[256] = {};
    EXPECT_EQ(aspi::LoadDiscImage(0, 2, 0, cue.c_str(), why, sizeof why), uint32_t(SS_COMP));
    EXPECT_EQ(ImageAt(0, 2), cue);
    const std::string missing = dir.filePath("missing.cue").toStdString();
    EXPECT_EQ(aspi::LoadDiscImage(0, 2, 0, missing.c_str(), why, sizeof why), uint32_t(SS_ERR));
    EXPECT_NE(std::string(why).find("missing.cue"), std::string::npos) << why;
    EXPECT_EQ(ImageAt(0, 2), cue);   // the disc stays
    EXPECT_EQ(aspi::LoadDiscImage(0, 6, 0, cue.c_str(), why, sizeof why), uint32_t(SS_ERR));
    EXPECT_STREQ(why, "no virtual drive there");
}
