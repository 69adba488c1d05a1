// How fast the virtual drive delivers audio through the layer (27-block
// READ CD requests completed on the worker thread), and how long making the
// demo disc takes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"
#include "platform/Event.h"

namespace {

void BM_ReadCd27Blocks(benchmark::State& state)
{
    aspi::CVirtualHost host;
    host.AddDrive(aspi::MakeGeneratedDisc(1, 27 * 200));
    aspi::CScopedConfiguration config(host);
    std::vector<uint8_t> buffer(27 * aspi::kBlockBytes);
    auto event = platform::CreateEvent();
    uint32_t lba = 0;
    for (auto _ : state) {
        SRB_ExecSCSICmd srb {};
        srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
        srb.SRB_Flags = 0x48;
        srb.SRB_SenseLen = SENSE_LEN;
        srb.SRB_BufLen = static_cast<uint32_t>(buffer.size());
        srb.SRB_BufPointer = buffer.data();
        srb.SRB_CDBLen = 12;
        srb.SRB_PostProc = event.get();
        const uint8_t cdb[12] = {0xBE, 0, 0, 0, uint8_t(lba >> 8), uint8_t(lba), 0, 0, 27, 0x10, 0, 0};
        std::memcpy(srb.CDBByte, cdb, sizeof cdb);
        if (aspi::SendCommand(&srb) == SS_PENDING)
            event->Wait(5000);
        if (srb.SRB_Status != SS_COMP)
            state.SkipWithError("read failed");
        lba = (lba + 27) % (27 * 200);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
}
BENCHMARK(BM_ReadCd27Blocks);

void BM_MakeDemoDisc(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(aspi::MakeDemoDisc(true));
}
BENCHMARK(BM_MakeDemoDisc)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
