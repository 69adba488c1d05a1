// Rip checksums against a reference computed here from the algorithms'
// public descriptions, and against published values: CRC-32's check value,
// the worked AccurateRip example, and the ids of discs whose AccurateRip
// and freedb names are known.
#include <gtest/gtest.h>

#include <vector>

#include "extraction/RipChecksums.h"
#include "extraction/WrittenChecksums.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Audio(uint32_t blocks, uint32_t seed)
{
    Bytes b(size_t(blocks) * 2352);
    uint32_t x = seed * 2654435761u + 1;
    for (uint8_t& v : b) {
        x = x * 1664525u + 1013904223u;
        v = uint8_t(x >> 24);
    }
    return b;
}

uint32_t ReferenceCrc32(const Bytes& data)
{
    uint32_t crc = 0xFFFFFFFF;
    for (uint8_t byte : data) {
        crc ^= byte;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// AccurateRip: each stereo sample as a little-endian 32-bit word (left in
// the low half), weighted by its position from 1; v1 keeps the low 32 bits
// of each product, v2 adds the high 32 bits as well. The first track skips
// positions below 5 * 588, the last track its last 5 * 588 samples.
struct Reference {
    uint32_t v1 = 0, v2 = 0;
};

Reference ReferenceAccurateRip(const Bytes& data, bool first, bool last)
{
    Reference r;
    const uint64_t n = data.size() / 4;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t position = i + 1;
        if (first && position < 5 * 588)
            continue;
        if (last && position + 5 * 588 > n)
            continue;
        const uint32_t left = data[4 * i] | data[4 * i + 1] << 8;
        const uint32_t right = data[4 * i + 2] | data[4 * i + 3] << 8;
        const uint64_t product = uint64_t(right << 16 | left) * position;
        r.v1 += uint32_t(product);
        r.v2 += uint32_t(product) + uint32_t(product >> 32);
    }
    return r;
}

// Each way the checksums can be computed here, the processor's best first.
const ChecksumCpu kCpus[] = {ChecksumCpu::All, ChecksumCpu::No512BitRegisters, ChecksumCpu::No256BitRegisters,
                             ChecksumCpu::Portable};

struct CpuLimit {
    explicit CpuLimit(ChecksumCpu cpu) { SetChecksumCpu(cpu); }
    ~CpuLimit() { SetChecksumCpu(ChecksumCpu::All); }
};

// Feeds the bytes in uneven pieces, as a writer with trimming and odd
// buffer ends might.
CRipChecksums Feed(CRipChecksums sums, const Bytes& data)
{
    const size_t pieces[] = {1, 3, 2352 * 27, 5, 2351, 4, 7};
    size_t at = 0;
    for (size_t k = 0; at < data.size(); ++k) {
        const size_t n = std::min(pieces[k % 7], data.size() - at);
        sums.Add(data.data() + at, n);
        at += n;
    }
    return sums;
}

TEST(RipChecksums, TracksAgainstTheReference)
{
    const struct {
        const char* name;
        uint32_t blocks;
        bool first, last;
    } cases[] = {
        {"first track", 900, true, false},   {"middle track", 900, false, false}, {"last track", 900, false, true},
        {"only track", 900, true, true},     {"short first", 7, true, false},     {"short middle", 7, false, false},
        {"short last", 7, false, true},      {"short only", 9, true, true},       {"shorter than the skip", 3, true, false},
        {"exactly the skip, last", 5, false, true},
    };
    uint32_t seed = 1;
    for (const auto& c : cases) {
        const Bytes data = Audio(c.blocks, seed++);
        const Reference ref = ReferenceAccurateRip(data, c.first, c.last);
        for (const ChecksumCpu cpu : kCpus) {
            const CpuLimit limit(cpu);
            const CRipChecksums sums = Feed(CRipChecksums(c.blocks, c.first, c.last), data);
            EXPECT_EQ(sums.Crc32(), ReferenceCrc32(data)) << c.name << " " << int(cpu);
            EXPECT_TRUE(sums.HasAccurateRip()) << c.name;
            EXPECT_EQ(sums.AccurateRipV1(), ref.v1) << c.name << " " << int(cpu);
            EXPECT_EQ(sums.AccurateRipV2(), ref.v2) << c.name << " " << int(cpu);
            if (c.blocks <= 5 && (c.first || c.last)) {
                EXPECT_EQ(sums.AccurateRipV1(), 0u) << c.name << ": no sample counts";
            }
        }
    }
    // the skips are at the right ends: the first track ignores sample 2939 and counts 2940
    Bytes one(2352 * 10, 0);
    one[4 * 2938] = 1;
    EXPECT_EQ(Feed(CRipChecksums(10, true, false), one).AccurateRipV1(), 0u);
    one[4 * 2939] = 1;
    EXPECT_EQ(Feed(CRipChecksums(10, true, false), one).AccurateRipV1(), 2940u);
    Bytes tail(2352 * 10, 0);
    tail[4 * (5880 - 2941)] = 1;   // position 2940 of 5880: the last that counts
    EXPECT_EQ(Feed(CRipChecksums(10, false, true), tail).AccurateRipV1(), 2940u);
    tail[4 * (5880 - 2940)] = 1;   // position 2941: skipped
    EXPECT_EQ(Feed(CRipChecksums(10, false, true), tail).AccurateRipV1(), 2940u);
}

TEST(RipChecksums, WithoutAccurateRipOrWhenTheTrackIsIncomplete)
{
    const Bytes data = Audio(20, 7);
    const CRipChecksums trimmed = Feed(CRipChecksums(), Bytes(data.begin() + 100, data.end()));
    EXPECT_FALSE(trimmed.HasAccurateRip());
    EXPECT_EQ(trimmed.Crc32(), ReferenceCrc32(Bytes(data.begin() + 100, data.end())));
    EXPECT_FALSE(Feed(CRipChecksums(21, false, false), data).HasAccurateRip()) << "a block short";
    CRipChecksums extra = Feed(CRipChecksums(20, false, false), data);
    extra.Add(data.data(), 2);
    EXPECT_FALSE(extra.HasAccurateRip()) << "half a sample more";
}

// Every length and start around the sizes where the checksums change their
// way of working (whole 16-, 64- and 128-byte pieces, samples split across
// pieces), in each way of computing them.
TEST(RipChecksums, EveryLengthAndAlignmentAgainstTheReference)
{
    const Bytes data = Audio(2, 11);
    const Bytes block(data.begin(), data.begin() + 2352);
    const Reference ref = ReferenceAccurateRip(block, false, false);
    for (const ChecksumCpu cpu : kCpus) {
        const CpuLimit limit(cpu);
        SCOPED_TRACE(int(cpu));
        for (size_t start = 0; start < 5; ++start)
            for (size_t length = 0; length + start <= 300; ++length) {
                const Bytes piece(data.begin() + long(start), data.begin() + long(start + length));
                CRipChecksums crc;
                crc.Add(data.data() + start, length);
                ASSERT_EQ(crc.Crc32(), ReferenceCrc32(piece)) << start << "+" << length;
            }
        // a sample split across two pieces
        for (size_t cut = 1; cut < 200; cut += 3) {
            CRipChecksums sums(1, false, false);
            sums.Add(block.data(), cut);
            sums.Add(block.data() + cut, block.size() - cut);
            ASSERT_EQ(sums.Crc32(), ReferenceCrc32(block)) << cut;
            ASSERT_EQ(sums.AccurateRipV1(), ref.v1) << cut;
            ASSERT_EQ(sums.AccurateRipV2(), ref.v2) << cut;
        }
    }
}

// The sums of a file whose silent tail the writer may cut: the whole and the
// part before the last silent run, whatever the pieces it came in.
TEST(WrittenChecksums, SilentTailAcrossPieces)
{
    const Bytes loud = Audio(1, 3);   // random: no silent frame at threshold 0 in its first 200
    const auto silence = [](size_t frames) { return Bytes(frames * 4, 0); };
    Bytes audio(loud.begin(), loud.begin() + 800);
    audio.insert(audio.end(), 50 * 4, 0);                       // a silent run that is not the tail
    audio.insert(audio.end(), loud.begin() + 800, loud.begin() + 840);
    const size_t tailAt = audio.size();
    const Bytes tail = silence(300);
    audio.insert(audio.end(), tail.begin(), tail.end());
    const Bytes prefix(audio.begin(), audio.begin() + long(tailAt));

    for (const size_t piece : {size_t(4), size_t(40), size_t(tailAt - 800), size_t(100), size_t(2352 * 27)}) {
        extraction::CWrittenChecksums sums(CRipChecksums(), true, 0);
        for (size_t at = 0; at < audio.size(); at += piece)
            sums.Add(audio.data() + at, std::min(piece, audio.size() - at));
        CRipChecksums out;
        ASSERT_TRUE(sums.SumsOf(audio.size(), out)) << piece;
        EXPECT_EQ(out.Crc32(), ReferenceCrc32(audio)) << piece;
        ASSERT_TRUE(sums.SumsOf(tailAt, out)) << piece;
        EXPECT_EQ(out.Crc32(), ReferenceCrc32(prefix)) << piece;
        EXPECT_FALSE(sums.SumsOf(800, out)) << piece << ": the earlier run is no end";
    }
    // ending loud: only the whole counts
    extraction::CWrittenChecksums sums(CRipChecksums(), true, 0);
    sums.Add(prefix.data(), prefix.size());
    CRipChecksums out;
    EXPECT_FALSE(sums.SumsOf(800, out));
    EXPECT_TRUE(sums.SumsOf(prefix.size(), out));
}

TEST(RipChecksums, PublishedValues)
{
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    CRipChecksums crc;
    crc.Add(check, sizeof check);
    EXPECT_EQ(crc.Crc32(), 0xCBF43926u);

    // the worked example of ten stereo samples (left, right), weighted 1 to 10
    const int16_t samples[10][2] = {{0, 64}, {16, 62}, {31, 56}, {44, 47}, {54, 34},
                                    {61, 20}, {64, 4}, {63, -12}, {58, -27}, {49, -41}};
    Bytes pcm;
    for (const auto& s : samples)
        for (int16_t v : s)
            pcm.insert(pcm.end(), {uint8_t(uint16_t(v)), uint8_t(uint16_t(v) >> 8)});
    CRipChecksums sums(1, false, false);   // the middle of a track
    sums.Add(pcm.data(), pcm.size());
    EXPECT_EQ(sums.AccurateRipV1(), 0x00710B55u);
}

TEST(RipDiscIds, KnownDiscs)
{
    auto audio = [](std::initializer_list<uint32_t> lbas) {
        std::vector<RipTocTrack> t;
        for (uint32_t lba : lbas)
            t.push_back({lba, true});
        return t;
    };
    // three tracks, from a worked example
    EXPECT_EQ(AccurateRipDiscName(ComputeDiscIds(audio({0, 14868, 27120}), 42050)), "003-00014846-00044301-10023003");

    // an enhanced CD: ten audio tracks, a data track after the session gap;
    // AccurateRip counts the audio tracks against the real lead-out
    std::vector<RipTocTrack> enhanced =
        audio({0, 12617, 40337, 63075, 93260, 117965, 151715, 184190, 215110, 247305});
    enhanced.push_back({281585, false});
    EXPECT_EQ(AccurateRipDiscName(ComputeDiscIds(enhanced, 333651)), "010-00164419-00b9f6e2-9e11600b");

    // a mixed-mode CD: the data track first, 28 audio tracks after it
    std::vector<RipTocTrack> mixed = {{0, false}};
    for (uint32_t lba : {66728, 76502, 85963, 93760, 104048, 116066, 124743, 134206, 142916, 151852, 160720, 169425,
                         178731, 188459, 196711, 206354, 214845, 223686, 225746, 226384, 232668, 239447, 239931,
                         244989, 254264, 260066, 261222, 261674})
        mixed.push_back({lba - 150, true});
    EXPECT_EQ(AccurateRipDiscName(ComputeDiscIds(mixed, 261976 - 150)), "028-00517a54-05a845d2-af0da31d");
}

} // namespace

#include "extraction/Sha256.h"

namespace {

// The file hash against Qt's SHA-256: every length around the block and
// padding edges, fed whole and in uneven pieces, with and without the
// processor's SHA instructions.
TEST(Sha256, SameAsQtAtEveryEdgeAndInPieces)
{
    std::vector<uint8_t> data(70000);
    uint32_t x = 7;
    for (uint8_t& b : data) {
        x = x * 1664525u + 1013904223u;
        b = uint8_t(x >> 24);
    }
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 200; ++n)
        lengths.push_back(n);
    lengths.push_back(data.size());
    for (const bool fast : {true, false}) {
        extraction::CSha256::SetAccelerated(fast);
        SCOPED_TRACE(extraction::CSha256::Accelerated() ? "SHA instructions" : "portable");
        for (const size_t n : lengths) {
            const QByteArray expected = QCryptographicHash::hash(
                QByteArrayView(reinterpret_cast<const char*>(data.data()), qsizetype(n)), QCryptographicHash::Sha256);
            extraction::CSha256 whole;
            whole.Add(data.data(), n);
            EXPECT_EQ(whole.Result().toHex(), expected.toHex()) << n;
            extraction::CSha256 pieces;
            for (size_t at = 0, k = 0; at < n; ++k) {
                const size_t piece = std::min(n - at, size_t(1 + (k * 37) % 130));
                pieces.Add(data.data() + at, piece);
                at += piece;
            }
            EXPECT_EQ(pieces.Result().toHex(), expected.toHex()) << n << " in pieces";
        }
    }
    extraction::CSha256::SetAccelerated(true);
}

} // namespace
