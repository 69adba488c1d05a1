// One disc's look-up and store against a CD player database of many discs:
// every call reads the whole file, every write replaces it (with fsync).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "platform/PrivateProfile.h"

namespace {

constexpr int kTracks = 15;

QString MakeDatabase(const QTemporaryDir& dir, int discs)
{
    QByteArray text;
    for (int d = 0; d < discs; ++d) {
        text += "[" + QByteArray::number(0x10000 + d, 16).toUpper() + "]\r\n";
        text += "numtracks=" + QByteArray::number(kTracks) + "\r\nartist=Artist " + QByteArray::number(d) +
                "\r\ntitle=Some Album Title\r\n";
        for (int t = 0; t < kTracks; ++t)
            text += QByteArray::number(t) + "=A Track Title Of Usual Length\r\n";
    }
    const QString path = dir.filePath("cdplayer.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

void BM_LookupDisc(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = MakeDatabase(dir, static_cast<int>(state.range(0)));
    const QString section = QString::number(0x10000 + state.range(0) / 2, 16).toUpper();
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::GetPrivateProfileString(section, "artist", "Unknown Artist", 50, file));
        benchmark::DoNotOptimize(platform::GetPrivateProfileString(section, "title", "Unknown Title", 50, file));
        for (int t = 0; t < kTracks; ++t)
            benchmark::DoNotOptimize(
                platform::GetPrivateProfileString(section, QString::number(t), "Title", 50, file));
    }
}
BENCHMARK(BM_LookupDisc)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_StoreDisc(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString file = MakeDatabase(dir, static_cast<int>(state.range(0)));
    const QString section = QString::number(0x10000 + state.range(0) / 2, 16).toUpper();
    for (auto _ : state) {
        platform::WritePrivateProfileString(section, "numtracks", QString::number(kTracks), file);
        platform::WritePrivateProfileString(section, "artist", "Another Artist", file);
        platform::WritePrivateProfileString(section, "title", "Another Title", file);
        for (int t = 0; t < kTracks; ++t)
            platform::WritePrivateProfileString(section, QString::number(t), "Changed Title", file);
    }
}
BENCHMARK(BM_StoreDisc)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
