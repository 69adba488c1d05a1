// What every drive command puts on the bus: CDB bytes, flags, buffer
// lengths, and the commands sent before it.
#include <gtest/gtest.h>

#include <functional>

#include "FakeAspi.h"
#include "ScsiTestUtil.h"
#include "common/RecordedBoxes.h"
#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Sent {
    Bytes cdb;
    uint8_t flags;
    uint32_t bufLen;
    Bytes dataOut = {};   // checked when not empty
};

const Bytes kTur = {0, 0, 0, 0, 0, 0};
const Bytes kPosition = {0x42, 0, 0x40, 1, 0, 0, 0, 0, 16, 0};

struct CommandCase {
    const char* name;
    CdRomDevice dev;
    std::function<int(AspiDevice&, CdRomDevice)> run;
    std::vector<FakeAnswer> answers;
    std::vector<Sent> expected;
    int result = 1;
};

std::vector<CommandCase> Cases()
{
    static uint8_t buffer[27 * 2352];
    static TOCInfo toc;
    static CapabilitiesInfo caps;
    const FakeAnswer ok = FakeAspi::Ok();
    const FakeAnswer playing = FakeAspi::Ok(PositionResponse(0x11));
    const FakeAnswer paused = FakeAspi::Ok(PositionResponse(0x12));
    const FakeAnswer toc2 = FakeAspi::Ok(TocResponse(1, 1, {{0, 0}, {0, 1000}}));

    return {
        {"TestUnitReady", TestDevice(), [](AspiDevice& d, CdRomDevice dev) { return d.TestUnitReady(dev); }, {},
         {{kTur, 0x48, 0}}},
        {"ReadTOC", TestDevice(), [](AspiDevice& d, CdRomDevice dev) { return d.ReadTOC(dev, toc); }, {ok, toc2},
         {{kTur, 0x48, 0}, {{0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 0x48, 804}}},
        {"ModeSense 6", TestDevice(2, 0),
         [](AspiDevice& d, CdRomDevice dev) { return d.ModeSense(dev, 0x41, buffer, 20); }, {},
         {{{0x1A, 0, 0x01, 0, 20, 0}, 0x48, 20}}},
        {"ModeSense 10", TestDevice(18, 1),
         [](AspiDevice& d, CdRomDevice dev) { return d.ModeSense(dev, 0x2A, buffer, 34); }, {},
         {{{0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 38, 0}, 0x48, 38}}},
        {"ModeSelect 6", TestDevice(2, 0),
         [](AspiDevice& d, CdRomDevice dev) { return d.ModeSelect(dev, 1, buffer, 12); }, {},
         {{{0x15, 0x10, 0, 0, 12, 0}, 0x50, 12}}},
        {"ModeSelect 10", TestDevice(18, 1),
         [](AspiDevice& d, CdRomDevice dev) { return d.ModeSelect(dev, 0, buffer, 16); }, {},
         {{{0x55, 0, 0, 0, 0, 0, 0, 0, 16, 0}, 0x50, 16}}},
        {"ReadCapabilities", TestDevice(18, 0),
         [](AspiDevice& d, CdRomDevice dev) { return d.ReadCapabilities(dev, caps); }, {},
         {{{0x1A, 0, 0x2A, 0, 34, 0}, 0x48, 34}}},
        {"ReadOrgDensity", TestDevice(3, 0),
         [](AspiDevice& d, CdRomDevice dev) { return d.ReadOrgDensity(dev); }, {},
         {{{0x1A, 0, 0x01, 0, 20, 0}, 0x48, 20}}},
        {"SetAudioReadMode PHILIPS2 on", TestDevice(6, 1, 1),
         [](AspiDevice& d, CdRomDevice dev) { return d.SetAudioReadMode(dev, true); }, {},
         {{{0x55, 0, 0, 0, 0, 0, 0, 0, 16, 0}, 0x50, 16, {0, 0, 0, 0, 0, 0, 0, 8, 0x00, 0, 0, 0, 0, 0, 0x09, 0x30}}}},
        {"SetAudioReadMode TOSHIBA on", TestDevice(3, 0, 1),
         [](AspiDevice& d, CdRomDevice dev) { return d.SetAudioReadMode(dev, true); }, {},
         {{{0x15, 0, 0, 0, 12, 0}, 0x50, 12, {0, 0, 0, 8, 0x82, 0, 0, 0, 0, 0, 0x09, 0x30}}}},
        {"SetAudioReadMode TOSHIBA restore after failed ReadOrgDensity", TestDevice(3, 0, 1),
         [](AspiDevice& d, CdRomDevice dev) {
             d.ReadOrgDensity(dev);
             return d.SetAudioReadMode(dev, false);
         },
         {FakeAspi::Check(5, 0x24, 0)},
         {{{0x1A, 0, 0x01, 0, 20, 0}, 0x48, 20}, {{0x15, 0, 0, 0, 12, 0}, 0x50, 12, {0, 0, 0, 8, 0x83, 0, 0, 0, 0, 0, 0x08, 0x00}}}},
        {"SetAudioReadMode without ChangeSS, on", TestDevice(18, 1, 0),
         [](AspiDevice& d, CdRomDevice dev) { return d.SetAudioReadMode(dev, true); }, {}, {}},
        {"SetAudioReadMode without ChangeSS, off", TestDevice(18, 1, 0),
         [](AspiDevice& d, CdRomDevice dev) { return d.SetAudioReadMode(dev, false); }, {}, {}},
        {"SetCDSpeed MMC", TestDevice(18),
         [](AspiDevice& d, CdRomDevice dev) { return d.SetCDSpeed(dev, 4); }, {},
         {{kTur, 0x48, 0}, {{0xBB, 0, 0x02, 0xC2, 0, 0, 0, 0, 0, 0, 0, 0}, 0x50, 0}}},
        {"SetCDSpeed ATAPI sends nothing", TestDevice(17),
         [](AspiDevice& d, CdRomDevice dev) { return d.SetCDSpeed(dev, 4); }, {}, {}},
        {"SetCDSpeedMMC not ready", TestDevice(18),
         [](AspiDevice& d, CdRomDevice dev) { return d.SetCDSpeedMMC(dev, 4); }, {FakeAspi::Check(2, 0x3A, 0)},
         {{kTur, 0x48, 0}}, -2},
        {"PlayMSF 00:02.00 for 75 frames", TestDevice(),
         [](AspiDevice& d, CdRomDevice dev) { return d.PlayMSF(dev, 150, 75); }, {},
         {{{0x47, 0, 0, 0, 2, 0, 0, 3, 0, 0}, 0x48, 0}}},
        {"StopPause pause", TestDevice(), [](AspiDevice& d, CdRomDevice dev) { return d.StopPause(dev, false); },
         {ok, playing}, {{kTur, 0x48, 0}, {kPosition, 0x48, 16}, {{0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x50, 0}}},
        {"StopPause resume", TestDevice(), [](AspiDevice& d, CdRomDevice dev) { return d.StopPause(dev, true); },
         {ok, paused}, {{kTur, 0x48, 0}, {kPosition, 0x48, 16}, {{0x4B, 0, 0, 0, 0, 0, 0, 0, 1, 0}, 0x50, 0}}},
        {"StopPause on an idle drive", TestDevice(),
         [](AspiDevice& d, CdRomDevice dev) { return d.StopPause(dev, false); },
         {ok, FakeAspi::Ok(PositionResponse(0x13))}, {{kTur, 0x48, 0}, {kPosition, 0x48, 16}}, -4},
        {"LoadEject eject while playing", TestDevice(),
         [](AspiDevice& d, CdRomDevice dev) { return d.LoadEject(dev, false); }, {ok, playing, ok},
         {{kTur, 0x48, 0}, {kPosition, 0x48, 16}, {{0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0x50, 0},
          {{0x1B, 0, 0, 0, 0x02, 0}, 0x50, 0}}},
        {"LoadEject load on an idle drive", TestDevice(),
         [](AspiDevice& d, CdRomDevice dev) { return d.LoadEject(dev, true); },
         {ok, FakeAspi::Ok(PositionResponse(0x15))},
         {{kTur, 0x48, 0}, {kPosition, 0x48, 16}, {{0x1B, 0, 0, 0, 0x03, 0}, 0x50, 0}}},
    };
}

TEST(ScsiCommands, CdbFlagsLengthsAndOrder)
{
    RecordedBoxes boxes;
    for (const CommandCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        FakeAspi fake;
        fake.Push(c.answers);
        AspiDevice device;
        EXPECT_EQ(c.run(device, c.dev), c.result);
        const auto sent = fake.Commands();
        ASSERT_EQ(sent.size(), c.expected.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(sent[i].cmd, SC_EXEC_SCSI_CMD);
            EXPECT_EQ(sent[i].haId, 1);
            EXPECT_EQ(sent[i].target, 3);
            EXPECT_EQ(sent[i].lun, 0);
            EXPECT_EQ(sent[i].senseLen, 18);
            EXPECT_TRUE(sent[i].hasEvent);
            EXPECT_EQ(sent[i].cdb, c.expected[i].cdb);
            EXPECT_EQ(sent[i].flags, c.expected[i].flags);
            EXPECT_EQ(sent[i].bufLen, c.expected[i].bufLen);
            EXPECT_EQ(sent[i].hasBuffer, c.expected[i].bufLen != 0);
            if (!c.expected[i].dataOut.empty()) {
                EXPECT_EQ(sent[i].dataOut, c.expected[i].dataOut);
            }
        }
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST(ScsiCommands, ReadCDVariantPerReadMode)
{
    const Bytes read10 = {0x28, 0, 0, 0x0F, 0x42, 0x40, 0, 0, 27, 0};
    const Bytes nec = {0xD4, 0, 0, 0x0F, 0x42, 0x40, 0, 0, 27, 0};
    const Bytes cdda = {0xD8, 0, 0, 0x0F, 0x42, 0x40, 0, 0, 0, 27, 0, 0};
    const Bytes mmc = {0xBE, 0, 0, 0x0F, 0x42, 0x40, 0, 0, 27, 0x10, 0, 0};
    const struct {
        uint8_t mode;
        const Bytes& cdb;
    } cases[] = {{1, nec}, {2, cdda}, {3, read10}, {4, read10}, {5, cdda}, {6, cdda},
                 {16, mmc}, {17, mmc}, {18, mmc}, {0, cdda}, {7, cdda}, {99, cdda}};
    static uint8_t buffer[27 * 2352];
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        FakeAspi fake;
        AspiDevice device;
        EXPECT_EQ(device.ReadCD(TestDevice(c.mode), 1000000, 27, buffer), 1);
        const auto sent = fake.Commands();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].cdb, c.cdb);
        EXPECT_EQ(sent[0].flags, 0x48);
        EXPECT_EQ(sent[0].bufLen, 63504u);
    }
}

TEST(ScsiCommands, ReadCDByteSwapCoversExactlyTheBlocksRead)
{
    for (uint8_t status : {uint8_t(SS_COMP), uint8_t(SS_ERR)}) {
        SCOPED_TRACE(int(status));
        FakeAspi fake;
        FakeAnswer answer;
        answer.status = status;
        for (int i = 0; i < 2352; ++i)
            answer.data.push_back(uint8_t(i * 7));
        fake.Push(answer);
        std::vector<uint8_t> buffer(2352 + 2, 0xEE);
        AspiDevice device;
        EXPECT_EQ(device.ReadCD(TestDevice(4, 0, 1), 150, 1, buffer.data()), status);
        for (int i = 0; i < 2352; i += 2) {
            ASSERT_EQ(buffer[i], uint8_t((i + 1) * 7)) << i;
            ASSERT_EQ(buffer[i + 1], uint8_t(i * 7)) << i;
        }
        EXPECT_EQ(buffer[2352], 0xEE);
        EXPECT_EQ(buffer[2353], 0xEE);
    }
    // Other modes hand the samples on untouched.
    FakeAspi fake;
    fake.Push(FakeAspi::Ok({1, 2, 3, 4}));
    uint8_t block[2352] = {};
    AspiDevice device;
    device.ReadCD(TestDevice(3, 0, 1), 150, 1, block);
    EXPECT_EQ(block[0], 1);
    EXPECT_EQ(block[1], 2);
}

TEST(ScsiCommands, SetCDSpeedMMCFactors)
{
    const struct {
        int factor;
        uint16_t speed;
    } cases[] = {{1, 176}, {4, 706}, {8, 1412}, {24, 4236}, {32, 5648}, {255, 0xFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        FakeAspi fake;
        AspiDevice device;
        EXPECT_EQ(device.SetCDSpeedMMC(TestDevice(18), c.factor), 1);
        const auto sent = fake.Commands();
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[1].cdb, (Bytes{0xBB, 0, uint8_t(c.speed >> 8), uint8_t(c.speed), 0, 0, 0, 0, 0, 0, 0, 0}));
    }
}

TEST(ScsiCommands, ReadSubChannelLengthPerFormat)
{
    const struct {
        int format;
        int track;
        uint8_t length;
        uint8_t trackByte;
    } cases[] = {{0, 5, 48, 0}, {1, 5, 16, 0}, {2, 5, 24, 0}, {3, 5, 24, 5}, {7, 5, 4, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        FakeAspi fake;
        uint8_t buffer[48] = {};
        AspiDevice device;
        EXPECT_EQ(device.ReadSubChannel(TestDevice(), buffer, c.format, c.track), 1);
        const auto sent = fake.Commands();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].cdb, (Bytes{0x42, 0, 0x40, uint8_t(c.format), 0, 0, c.trackByte, 0, c.length, 0}));
        EXPECT_EQ(sent[0].bufLen, c.length);
        EXPECT_EQ(sent[0].flags, 0x48);
    }
}

} // namespace
