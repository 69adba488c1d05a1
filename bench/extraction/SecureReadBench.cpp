// Secure reading against burst reading of a clean drive, over a 20-minute
// image: wall time through the layer (the virtual drive answers from
// memory), the reads per sector, and the time a drive reading at 40x would
// take for the blocks read (cache flushes included). The bounds: secure
// with C2 pointers at most 1.2x burst, without them at most 2.3x.
#include <chrono>
#include <cstdio>
#include <vector>

#include "aspi/virtual/DriveSpec.h"
#include "aspi/virtual/VirtualHost.h"
#include "extraction/ReadStage.h"
#include "scsi/AspiBinding.h"
#include "scsi/AspiDevice.h"
#include "scsi/ReadModes.h"

namespace {

constexpr uint32_t kBlocks = 20 * 60 * 75;   // 20 minutes
constexpr int kPerRead = 27;
constexpr double kDriveBlocksPerSecond = 75.0 * 40;
constexpr int kRepeats = 3;

struct Run {
    double seconds = 0;
    double readsPerSector = 0;
    double driveSeconds = 0;
    bool ok = false;
};

Run Read(aspi::C2Pointers c2, extraction::ReadMethod method)
{
    aspi::CVirtualHost host;
    aspi::CFaults faults;
    faults.m_C2 = c2;
    host.AddDrive(aspi::MakeGeneratedDisc(1, kBlocks), aspi::CPersonality(), faults)->SetSound(false);
    aspi::CScopedConfiguration config(host);
    g_SendASPI32Command = aspi::SendCommand;
    const ReadModeInfo* mode = FindReadMode(kReadModeMMC);
    CdRomDevice dev;
    dev.m_CDRType = mode->Code;
    dev.m_ModeType = mode->ModeType;
    dev.m_ChangeSS = mode->ChangeSS;
    AspiDevice device;
    TOCInfo toc;
    Run run;
    if (device.ReadTOC(dev, toc) != 1)
        return run;
    extraction::ReadOptions options;
    options.Method = method;
    extraction::CReadStage stage = extraction::MakeReadStage(device, dev, toc, options, kPerRead);
    std::vector<uint8_t> buffer(size_t(kPerRead) * kBlockSize);
    const auto start = std::chrono::steady_clock::now();
    stage.BeginRange(0, kBlocks);
    run.ok = true;
    for (uint32_t lba = 0; lba < kBlocks && run.ok; lba += kPerRead)
        run.ok = stage.Read(lba, int(std::min<uint32_t>(kPerRead, kBlocks - lba)), buffer.data()) == 1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const extraction::ReadStats& s = stage.Stats();
    run.readsPerSector = s.ReadsPerSector();
    run.driveSeconds = double(s.BlockReads + s.FlushBlocks) / kDriveBlocksPerSecond;
    g_SendASPI32Command = nullptr;
    return run;
}

} // namespace

int main()
{
    struct Case {
        const char* name;
        aspi::C2Pointers c2;
        double bound;
    } cases[] = {{"C2 pointers", aspi::C2Pointers::Honest, 1.2}, {"no C2 pointers", aspi::C2Pointers::Absent, 2.3}};
    std::printf("20-minute image (%u blocks), %d blocks per read, the fastest of %d runs\n", kBlocks, kPerRead, kRepeats);
    std::printf("%-16s %-7s %9s %9s %13s %9s %9s\n", "drive", "method", "wall s", "reads/sec", "drive s @40x",
                "wall x", "drive x");
    bool within = true;
    for (const Case& c : cases) {
        // the fastest of a few runs each, taken in turns: the machine may be busy
        Run burst, secure;
        for (int i = 0; i < kRepeats; ++i) {
            const Run b = Read(c.c2, extraction::ReadMethod::Burst);
            const Run s = Read(c.c2, extraction::ReadMethod::Secure);
            if (i == 0 || b.seconds < burst.seconds)
                burst = b;
            if (i == 0 || s.seconds < secure.seconds)
                secure = s;
            burst.ok = burst.ok && b.ok;
            secure.ok = secure.ok && s.ok;
        }
        if (!burst.ok || !secure.ok) {
            std::printf("%s: a read failed\n", c.name);
            return 1;
        }
        const double wall = secure.seconds / burst.seconds, drive = secure.driveSeconds / burst.driveSeconds;
        std::printf("%-16s %-7s %9.3f %9.2f %13.1f\n", c.name, "burst", burst.seconds, burst.readsPerSector,
                    burst.driveSeconds);
        std::printf("%-16s %-7s %9.3f %9.2f %13.1f %8.2fx %8.2fx  (at most %.1fx)\n", c.name, "secure", secure.seconds,
                    secure.readsPerSector, secure.driveSeconds, wall, drive, c.bound);
        within = within && wall <= c.bound && drive <= c.bound;
    }
    std::printf("%s\n", within ? "within the bounds" : "NOT within the bounds");
    return within ? 0 : 1;
}
