// The disc ids against published examples, and what an enhanced CD's data
// track counts for.
#include "extraction/RipChecksums.h"
#include "lookup/DiscIds.h"

#include <discid/discid.h>
#include <gtest/gtest.h>

namespace {

// libdiscid's own test disc: 22 tracks, offsets with the 150-block lead-in.
const int kOffsets[] = {150, 9700, 25887, 39297, 53795, 63735, 77517, 94877, 107270, 123552, 135522,
                        148422, 161197, 174790, 192022, 205545, 218010, 228700, 239590, 255470, 266932, 288750};
constexpr int kLeadOut = 303602;

std::vector<lookup::TocTrack> Tracks(int audio, int data)
{
    std::vector<lookup::TocTrack> t;
    for (int i = 0; i < audio + data; ++i)
        t.push_back({uint32_t(kOffsets[i] - 150), i < audio});
    return t;
}

std::vector<RipTocTrack> RipTracks(const std::vector<lookup::TocTrack>& tracks)
{
    std::vector<RipTocTrack> t;
    for (const auto& x : tracks)
        t.push_back({x.Lba, x.Audio});
    return t;
}

TEST(DiscIds, LibdiscidsTestDisc)
{
    const auto tracks = Tracks(22, 0);
    const lookup::LookupIds ids = lookup::ComputeLookupIds(tracks, kLeadOut - 150);
    EXPECT_EQ(ids.MusicBrainzId, "xUp1F2NkfP8s8jaeFn_Av3jNEI4-");
    EXPECT_TRUE(ids.MusicBrainzSubmitUrl.contains("musicbrainz.org/cdtoc/attach?id=xUp1F2NkfP8s8jaeFn_Av3jNEI4-&tracks=22"))
        << ids.MusicBrainzSubmitUrl.toStdString();
    EXPECT_EQ(ids.CtdbTocId, "5OnMQ0h8fLndAQbd7p.6_IPpWiM-");
    EXPECT_EQ(ComputeDiscIds(RipTracks(tracks), kLeadOut - 150).FreedbId, 0x370fce16u);
}

// The same disc with its last track as data: MusicBrainz and CTDB count the
// 21 audio tracks, ending 11400 blocks before the data; freedb counts all 22.
TEST(DiscIds, EnhancedCdCountsItsAudioSession)
{
    const auto tracks = Tracks(21, 1);
    const lookup::LookupIds ids = lookup::ComputeLookupIds(tracks, kLeadOut - 150);

    int offsets[100] = {kOffsets[21] - 11400};
    std::copy(kOffsets, kOffsets + 21, offsets + 1);
    DiscId* d = discid_new();
    ASSERT_TRUE(discid_put(d, 1, 21, offsets));
    EXPECT_EQ(ids.MusicBrainzId, QString::fromLatin1(discid_get_id(d)));
    discid_free(d);
    EXPECT_NE(ids.MusicBrainzId, "xUp1F2NkfP8s8jaeFn_Av3jNEI4-");
    EXPECT_EQ(ids.CtdbTocId, "BSf6XydOpcIooyB9fuwLxP7S630-");
    EXPECT_EQ(ComputeDiscIds(RipTracks(tracks), kLeadOut - 150).FreedbId, 0x370fce16u);
}

} // namespace
