// WAV writing with both silence trimmers against a plain write of the same
// bytes, and MP3 encoding of 10 minutes of audio through CMp3Encoder and the
// encoder layer against calling LAME directly on the same samples.
#include "output/Mp3Encoder.h"
#include "output/WaveFile.h"
#include "platform/Library.h"
#include "platform/MessageBox.h"

#include <benchmark/benchmark.h>
#include <lame/lame.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

QTemporaryDir* g_dir = nullptr;

// Stereo music-like signal: two tones and a little noise; silentFrames of
// zeros at each end.
std::vector<int16_t> MakeAudio(size_t frames, size_t silentFrames)
{
    std::vector<int16_t> s(frames * 2, 0);
    uint32_t noise = 12345;
    for (size_t i = silentFrames; i + silentFrames < frames; ++i) {
        noise = noise * 1103515245u + 12345u;
        const double t = double(i) / 44100.0;
        const int n = static_cast<int>((noise >> 16) % 512) - 256;
        s[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 440 * t) + 3000 * std::sin(2 * M_PI * 1250 * t) + n);
        s[2 * i + 1] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 554 * t) + 2500 * std::sin(2 * M_PI * 3100 * t) - n);
    }
    return s;
}

const std::vector<int16_t>& OneMinute()
{
    static const std::vector<int16_t> audio = MakeAudio(44100 * 60, 44100 * 2);
    return audio;
}

const std::vector<int16_t>& TenMinutes()
{
    static const std::vector<int16_t> audio = MakeAudio(44100 * 600, 0);
    return audio;
}

constexpr size_t kBlockBytes = 27 * 2352;

void WriteWav(benchmark::State& state, bool trim)
{
    const std::vector<int16_t>& audio = OneMinute();
    const size_t bytes = audio.size() * 2;
    const QString path = g_dir->filePath(trim ? "trimmed.wav" : "plain.wav");
    const auto* p = reinterpret_cast<const char*>(audio.data());
    for (auto _ : state) {
        CWaveFile wav(output::SilenceSettings{trim, trim, 0});
        wav.Open(path, static_cast<uint32_t>(bytes / 2352 + 1));
        for (size_t at = 0; at < bytes; at += kBlockBytes)
            wav.Write(p + at, std::min(kBlockBytes, bytes - at));
        wav.Finish();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void BM_WavPlainWrite(benchmark::State& state) { WriteWav(state, false); }
void BM_WavWriteBothTrimmers(benchmark::State& state) { WriteWav(state, true); }

// The extraction loop's way: blocks of 27 sectors into CMp3Encoder.
bool EncodeThroughLayer(const std::vector<int16_t>& audio, QString* error)
{
    const size_t bytes = audio.size() * 2;
    const auto* p = reinterpret_cast<const char*>(audio.data());
    QFile::remove(g_dir->filePath("layer.mp3"));
    CMp3Encoder enc;
    if (!enc.OpenStream(g_dir->filePath("layer.wav"), kBlockBytes, 128)) {
        *error = enc.ErrorText();
        return false;
    }
    for (size_t at = 0; at < bytes; at += kBlockBytes)
        enc.EncodeBlock(p + at, static_cast<uint32_t>(std::min(kBlockBytes, bytes - at)));
    return enc.CloseStream();
}

// The same samples straight into LAME with the layer's settings.
void EncodeWithLame(const std::vector<int16_t>& audio)
{
    const size_t frames = audio.size() / 2;
    const QByteArray path = QFile::encodeName(g_dir->filePath("direct.mp3"));
    std::vector<unsigned char> out(1152 * 5 / 4 + 7200);
    {
        FILE* f = std::fopen(path.constData(), "wb");
        lame_t gf = lame_init();
        lame_set_in_samplerate(gf, 44100);
        lame_set_out_samplerate(gf, 44100);
        lame_set_num_channels(gf, 2);
        lame_set_mode(gf, STEREO);
        lame_set_VBR(gf, vbr_off);
        lame_set_brate(gf, 128);
        lame_set_original(gf, 0);
        lame_set_bWriteVbrTag(gf, 0);
        lame_init_params(gf);
        for (size_t at = 0; at < frames; at += 1152) {
            const int n = lame_encode_buffer_interleaved(gf, const_cast<short*>(audio.data() + 2 * at),
                                                         static_cast<int>(std::min<size_t>(1152, frames - at)),
                                                         out.data(), static_cast<int>(out.size()));
            if (n > 0)
                std::fwrite(out.data(), 1, static_cast<size_t>(n), f);
        }
        const int n = lame_encode_flush(gf, out.data(), static_cast<int>(out.size()));
        if (n > 0)
            std::fwrite(out.data(), 1, static_cast<size_t>(n), f);
        lame_close(gf);
        std::fclose(f);
    }
}

double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// Ten minutes through CMp3Encoder per iteration, with whatever encoder
// library the loader in use hands out.
void RunThroughLayer(benchmark::State& state)
{
    const std::vector<int16_t>& audio = TenMinutes();
    for (auto _ : state) {
        QString error;
        if (!EncodeThroughLayer(audio, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(audio.size() * 2));
}

void BM_Mp3ThroughEncoderLayer(benchmark::State& state) { RunThroughLayer(state); }

void BM_Mp3LameDirect(benchmark::State& state)
{
    const std::vector<int16_t>& audio = TenMinutes();
    for (auto _ : state)
        EncodeWithLame(audio);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(audio.size() * 2));
}

// The layer's own share: CMp3Encoder over an encoder library that does no
// encoding. Compare with BM_Mp3LameDirect: this is what the layer adds.
class NullEncoderLoader : public platform::DlLibraryLoader {
public:
    platform::HMODULE Load(const std::string& name) override
    {
        return DlLibraryLoader::Load(name == "BLADEENC.DLL" ? std::string(NULL_BLADEENC) : name);
    }
};

void BM_Mp3LayerWithoutEncoding(benchmark::State& state)
{
    NullEncoderLoader loader;
    platform::ScopedLibraryLoader scoped(loader);
    RunThroughLayer(state);
}

// Both ways in turn within each iteration, timed in this thread's CPU time,
// so that load from other processes on the machine cancels out.
void BM_Mp3LayerCostAgainstLame(benchmark::State& state)
{
    const std::vector<int16_t>& audio = TenMinutes();
    double layer = 0, direct = 0;
    bool layerFirst = true;
    for (auto _ : state) {
        for (int k = 0; k < 2; ++k) {
            const bool useLayer = layerFirst == (k == 0);
            const double t0 = ThreadCpuSeconds();
            QString error;
            if (useLayer)
                EncodeThroughLayer(audio, &error);
            else
                EncodeWithLame(audio);
            (useLayer ? layer : direct) += ThreadCpuSeconds() - t0;
        }
        layerFirst = !layerFirst;
    }
    state.counters["layer_s"] = layer / double(state.iterations());
    state.counters["lame_s"] = direct / double(state.iterations());
    state.counters["layer_cost_pct"] = 100.0 * (layer - direct) / direct;
}

} // namespace

BENCHMARK(BM_WavPlainWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WavWriteBothTrimmers)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Mp3ThroughEncoderLayer)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Mp3LameDirect)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Mp3LayerWithoutEncoding)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Mp3LayerCostAgainstLame)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    QCoreApplication app(argc, argv);
    platform::RecordingMessageBox boxes; // no box may wait for a click
    platform::SetMessageBoxHandler(&boxes);
    QTemporaryDir dir;
    g_dir = &dir;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    platform::SetMessageBoxHandler(nullptr);
    return 0;
}
