// The encoders on worker threads: the bound on the audio waiting makes the
// reading wait (and a Cancel still reaches it), and a Cancel at any time
// leaves every file either complete or gone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include <FLAC/stream_decoder.h>

#include "common/TempProfile.h"
#include "extraction/EncoderPool.h"

using namespace extraction;

namespace {

// Audio that does not compress to nothing: a sweep with its own seed per track.
std::vector<uint8_t> Audio(size_t bytes, unsigned seed)
{
    std::vector<uint8_t> a(bytes);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        x = x * 1103515245u + 12345u;
        const auto v = static_cast<int16_t>((x >> 16) / 4 + static_cast<int16_t>(i % 4000));
        a[i] = static_cast<uint8_t>(v & 0xFF);
        a[i + 1] = static_cast<uint8_t>(v >> 8);
    }
    return a;
}

std::unique_ptr<CEncodeJob> FlacJob(const QString& wavPath, uint8_t track)
{
    EncodeSettings s;
    s.SaveMode = SaveFlac;
    s.FlacLevel = 8;
    auto job = std::make_unique<CEncodeJob>(s, track);
    EXPECT_EQ(job->Open(wavPath, 0, kReadBufferBytes), 0);
    return job;
}

// The sample frames a FLAC file holds when it decodes without an error; -1 otherwise.
int64_t DecodedFrames(const QString& path)
{
    FLAC__StreamDecoder* d = FLAC__stream_decoder_new();
    int64_t frames = 0;
    bool bad = false;
    struct Ctx {
        int64_t* frames;
        bool* bad;
    } ctx{&frames, &bad};
    const auto write = [](const FLAC__StreamDecoder*, const FLAC__Frame* f, const FLAC__int32* const[], void* c) {
        *static_cast<Ctx*>(c)->frames += f->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    };
    const auto error = [](const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* c) { *static_cast<Ctx*>(c)->bad = true; };
    const bool ok = FLAC__stream_decoder_init_file(d, QFile::encodeName(path).constData(), write, nullptr, error, &ctx) ==
                        FLAC__STREAM_DECODER_INIT_STATUS_OK &&
                    FLAC__stream_decoder_process_until_end_of_stream(d);
    FLAC__stream_decoder_delete(d);
    return ok && !bad ? frames : -1;
}

// Ends the input of the held track (nothing read) and of the next one (read
// whole), and gives both results once the pool is idle.
std::vector<CEncoderPool::Result> EndHeldThenNext(CEncoderPool& pool, int held, int next)
{
    pool.EndInput(held, TrackReport());
    TrackReport report;
    report.Finished = true;
    pool.EndInput(next, report);
    while (!pool.Wait(1000)) {}
    return pool.TakeFinished();
}

} // namespace

TEST(EncoderPool, PastTheBoundAudioWaitsInATemporaryFileOfTheFolder)
{
    TempProfile profile;
    QTemporaryDir dir;
    CEncoderPool pool(1, kReadBufferBytes);
    const int held = pool.Add(FlacJob(dir.filePath("a.wav"), 1));
    const int next = pool.Add(FlacJob(dir.filePath("b.wav"), 2));
    const std::vector<uint8_t> block = Audio(kReadBufferBytes, 3);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pool.Push(next, block.data(), block.size(), [] { return kRecordCancelAll; }), 1) << "never waits";
    EXPECT_EQ(pool.GetStatus().Waiting, block.size());
    EXPECT_EQ(pool.GetStatus().Spilled, 2 * block.size());
    // the spilled audio has no name; the two files are still under their temporary ones
    const QStringList names = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    ASSERT_EQ(names.size(), 2) << "the file has no name";
    EXPECT_TRUE(names[0].startsWith(".a.flac.kalvo-") && names[1].startsWith(".b.flac.kalvo-")) << names.join(" ").toStdString();
    const auto results = EndHeldThenNext(pool, held, next);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].Status, 1);
    EXPECT_EQ(DecodedFrames(dir.filePath("b.flac")), int64_t(3 * block.size() / 4));
    EXPECT_EQ(pool.GetStatus().Spilled, 0u);
}

TEST(EncoderPool, TheBoundMakesTheReadingWaitAndACancelReachesIt)
{
    TempProfile profile;
    QTemporaryDir dir;
    // One worker, held by a track whose audio has not come yet: the next
    // track's audio can only wait, and the second block finds the bound
    // reached (no temporary file to take it).
    CEncoderPool pool(1, kReadBufferBytes, false);
    const int held = pool.Add(FlacJob(dir.filePath("a.wav"), 1));
    const int next = pool.Add(FlacJob(dir.filePath("b.wav"), 2));
    const std::vector<uint8_t> block = Audio(kReadBufferBytes, 1);
    EXPECT_EQ(pool.Push(next, block.data(), block.size(), nullptr), 1);
    int polls = 0;
    EXPECT_EQ(pool.Push(next, block.data(), block.size(), [&] { return ++polls == 3 ? kRecordCancelAll : 0; }),
              kRecordCancelAll);
    EXPECT_EQ(polls, 3);
    EXPECT_EQ(pool.GetStatus().Waiting, block.size());
    // Once the held track is done, the waiting audio is encoded.
    const auto results = EndHeldThenNext(pool, held, next);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1].Status, 1);
    EXPECT_TRUE(results[1].Report.Finished);
    EXPECT_EQ(results[1].Report.Path, dir.filePath("b.flac"));
    EXPECT_EQ(DecodedFrames(dir.filePath("b.flac")), int64_t(block.size() / 4));
}

TEST(EncoderPool, ACancelLeavesEveryFileCompleteOrGone)
{
    enum When { WhileReading, WhileOnlyEncoding, CancelAllWhileReading };
    const struct Case {
        When when;
        const char* name;
    } cases[] = {{WhileReading, "Cancel of the track being read"},
                 {WhileOnlyEncoding, "Cancel All once every track is read"},
                 {CancelAllWhileReading, "Cancel All while the last track is read"}};
    const std::vector<uint8_t> block = Audio(kReadBufferBytes, 7);
    constexpr int kTracks = 4;
    constexpr int kBlocks = 60;   // about 20 s of audio a track
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProfile profile;
        QTemporaryDir dir;
        CEncoderPool pool(2);
        std::vector<int> ids;
        for (int t = 0; t < kTracks; ++t) {
            ids.push_back(pool.Add(FlacJob(dir.filePath(QString::asprintf("t%d.wav", t)), uint8_t(t + 1))));
            const bool last = t == kTracks - 1;
            for (int b = 0; b < (last && c.when != WhileOnlyEncoding ? kBlocks / 2 : kBlocks); ++b)
                ASSERT_EQ(pool.Push(ids.back(), block.data(), block.size(), nullptr), 1);
            if (!last || c.when == WhileOnlyEncoding) {
                TrackReport report;
                report.Finished = true;
                pool.EndInput(ids.back(), report);
            }
        }
        if (c.when == WhileReading)
            pool.Cancel(ids.back());
        else
            pool.CancelAll();
        while (!pool.Wait(1000)) {}
        int complete = 0;
        for (const CEncoderPool::Result& r : pool.TakeFinished()) {
            const QString path = r.Job->Path();
            if (r.Status == 1) {
                ++complete;
                EXPECT_EQ(DecodedFrames(path), int64_t(kBlocks) * kReadBufferBytes / 4) << path.toStdString();
            } else {
                EXPECT_EQ(r.Status, kRecordCancel);
                EXPECT_FALSE(QFile::exists(path)) << path.toStdString();
            }
        }
        // Nothing else is left in the folder: no temporary or partial file.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), size_t(complete));
        if (c.when == WhileReading)
            EXPECT_EQ(complete, kTracks - 1) << "the other tracks are encoded to their end";
        else
            EXPECT_LT(complete, kTracks) << "Cancel All stops the encoders too";
    }
}

// The loudness measured beside the encoder is that of every block, in order:
// the track's gain and peak are those of one meter fed the same audio.
TEST(EncoderPool, TheGainOfAJobIsThatOfItsWholeAudio)
{
    TempProfile profile;
    QTemporaryDir dir;
    std::vector<std::vector<uint8_t>> blocks;
    output::CLoudnessMeter reference;
    for (unsigned b = 0; b < 40; ++b) {
        blocks.push_back(Audio(kReadBufferBytes, b));
        reference.Add(blocks.back().data(), blocks.back().size());
    }
    EncodeSettings s;
    s.SaveMode = SaveFlac;
    s.ReplayGain = true;
    auto job = std::make_unique<CEncodeJob>(s, 1);
    ASSERT_EQ(job->Open(dir.filePath("g.wav"), 0, kReadBufferBytes), 0);
    CEncoderPool pool(2);
    const int id = pool.Add(std::move(job));
    for (const auto& b : blocks)
        ASSERT_EQ(pool.Push(id, b.data(), b.size(), nullptr), 1);
    TrackReport report;
    report.Finished = true;
    pool.EndInput(id, report);
    while (!pool.Wait(1000)) {}
    std::vector<CEncoderPool::Result> results = pool.TakeFinished();
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].Status, 1);
    const output::ReplayGain gain = results[0].Job->Gain();
    const output::ReplayGain expected = reference.Track();
    ASSERT_TRUE(gain.Known);
    EXPECT_EQ(gain.TrackGain, expected.TrackGain);
    EXPECT_EQ(gain.TrackPeak, expected.TrackPeak);
}
