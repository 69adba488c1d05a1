// The offset search reaches exactly 5 blocks (2940 samples) either way, and
// a track whose checksummed samples the drive cannot reach at an offset is
// not held against it.
#include "ExtractionFixture.h"

#include "aspi/virtual/VirtualHost.h"
#include "common/OffsetTestDisc.h"
#include "extraction/OffsetDetection.h"

namespace {

struct Case {
    const char* name;
    int offset;
    bool found;
};

class OffsetDetectionTest : public ExtractionTest, public ::testing::WithParamInterface<Case> {};

TEST_P(OffsetDetectionTest, FiveBlocksEitherWayAndNoFurther)
{
    const OffsetTestDisc disc;
    const QByteArray response = disc.Response();
    std::vector<lookup::AccurateRipRecord> records;
    ASSERT_TRUE(lookup::ParseAccurateRipResponse(reinterpret_cast<const uint8_t*>(response.constData()),
                                                 size_t(response.size()), records, nullptr));
    std::string error;
    const aspi::DiscPtr image = aspi::LoadCueSheet(disc.Write(dir.path()).toStdString(), &error);
    ASSERT_TRUE(image) << error;
    aspi::CFaults faults;
    faults.m_ReadOffset = GetParam().offset;
    Install(image, aspi::CPersonality(), faults);

    std::vector<extraction::OffsetMatch> matches;
    QString why;
    ASSERT_EQ(extraction::FindDriveOffset(device, dev, toc, records, matches, &why), 0) << why.toStdString();
    if (!GetParam().found) {
        EXPECT_TRUE(matches.empty());
        return;
    }
    ASSERT_FALSE(matches.empty());
    EXPECT_EQ(matches[0].Offset, GetParam().offset);
    EXPECT_EQ(matches[0].Tracks, 3);
    // at +2940 the first track's first counted sample lies before the disc
    EXPECT_TRUE(matches[0].TrackCrcsMatch);
}

INSTANTIATE_TEST_SUITE_P(Edges, OffsetDetectionTest,
                         ::testing::Values(Case{"Plus2940", 2940, true}, Case{"Minus2940", -2940, true},
                                           Case{"Plus2941", 2941, false}, Case{"Minus2941", -2941, false}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
