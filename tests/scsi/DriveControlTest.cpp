// Pause/resume results, play position, device reset.
#include <gtest/gtest.h>

#include "FakeAspi.h"
#include "ScsiTestUtil.h"
#include "common/RecordedBoxes.h"
#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"

namespace {

TEST(DriveControl, StopPauseResults)
{
    const struct {
        const char* name;
        bool resume;
        std::vector<FakeAnswer> answers;
        int result;
        std::vector<int> opcodes;
    } cases[] = {
        {"not ready", false, {FakeAspi::Check(2, 0x3A, 0)}, -2, {0x00}},
        {"no position", false, {FakeAspi::Ok(), FakeAspi::Check(5, 0x24, 0)}, -3, {0x00, 0x42}},
        {"pause an idle drive", false, {FakeAspi::Ok(), FakeAspi::Ok(PositionResponse(0x15))}, -4, {0x00, 0x42}},
        {"pause a paused drive", false, {FakeAspi::Ok(), FakeAspi::Ok(PositionResponse(0x12))}, -4, {0x00, 0x42}},
        {"resume a playing drive", true, {FakeAspi::Ok(), FakeAspi::Ok(PositionResponse(0x11))}, -5, {0x00, 0x42}},
        {"pause", false, {FakeAspi::Ok(), FakeAspi::Ok(PositionResponse(0x11))}, 1, {0x00, 0x42, 0x4B}},
        {"resume", true, {FakeAspi::Ok(), FakeAspi::Ok(PositionResponse(0x12))}, 1, {0x00, 0x42, 0x4B}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedBoxes boxes;
        FakeAspi fake;
        fake.Push(c.answers);
        AspiDevice device;
        EXPECT_EQ(device.StopPause(TestDevice(), c.resume), c.result);
        EXPECT_EQ(fake.Opcodes(), c.opcodes);
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST(DriveControl, ReadPositionFields)
{
    FakeAspi fake;
    fake.Push(FakeAspi::Ok(PositionResponse(0x11, 20000, -3, 4, 0, 0x12)));
    PositionInfo pos;
    AspiDevice device;
    EXPECT_EQ(device.ReadPosition(TestDevice(), pos), 1);
    EXPECT_EQ(pos.AudioStatus, 0x11);
    EXPECT_EQ(pos.ADR, 1);
    EXPECT_EQ(pos.Control, 2);
    EXPECT_EQ(pos.Track, 4);
    EXPECT_EQ(pos.Index, 0);
    EXPECT_EQ(pos.AbsAddress, 20000);
    EXPECT_EQ(pos.RelAddress, -3);

    // A failed read leaves the record cleared.
    fake.Push(FakeAspi::Check(5, 0x24, 0));
    EXPECT_EQ(device.ReadPosition(TestDevice(), pos), SS_ERR);
    EXPECT_EQ(pos.AudioStatus, 0);
    EXPECT_EQ(pos.AbsAddress, 0);
}

TEST(DriveControl, ResetDeviceAsksFirst)
{
    const char* const question =
        "This function may cause your system to crash!!\n Are you sure you want to reset the device?";
    {
        RecordedBoxes boxes;
        boxes.Answer(platform::IDNO);
        FakeAspi fake;
        AspiDevice device;
        EXPECT_EQ(device.ResetDevice(TestDevice()), -2);
        EXPECT_TRUE(fake.requests.empty());
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, question);
        EXPECT_EQ(boxes.Boxes()[0].caption, "Reset Device?");
        EXPECT_EQ(boxes.Boxes()[0].style, platform::MB_YESNO | platform::MB_ICONEXCLAMATION);
    }
    {
        RecordedBoxes boxes;
        boxes.Answer(platform::IDYES);
        FakeAspi fake;
        FakeAnswer answer = FakeAspi::Ok();
        answer.completion = Completion::Signalled;
        fake.Push(answer);
        AspiDevice device;
        EXPECT_EQ(device.ResetDevice(TestDevice()), 1);
        ASSERT_EQ(fake.requests.size(), 1u);
        EXPECT_EQ(fake.requests[0].cmd, SC_RESET_DEV);
        EXPECT_EQ(fake.requests[0].haId, 1);
        EXPECT_EQ(fake.requests[0].target, 3);
        EXPECT_EQ(fake.requests[0].flags, 0x48);
        EXPECT_TRUE(fake.requests[0].hasEvent);
        EXPECT_EQ(boxes.Boxes().size(), 1u);
    }
}

TEST(DriveControl, FailedResetShowsTheBoxWithoutHeader)
{
    RecordedBoxes boxes;
    boxes.Answer(platform::IDYES);
    FakeAspi fake;
    FakeAnswer answer;
    answer.status = SS_NO_DEVICE;
    fake.Push(answer);
    AspiDevice device;
    EXPECT_EQ(device.ResetDevice(TestDevice()), SS_NO_DEVICE);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[1].text,
              "An error occured during execution of an ASPI-Command!\n\n"
              "ASPI-Status:\t82\nTarget-Status:\t00\n\nError-Code\t 0\nSense-Key\t00 - No Sense\n"
              "ASC\t\t00\nASCQ\t\t00\n\n");
    EXPECT_EQ(boxes.Boxes()[1].caption, "KALVO detected an ASPI-error");
}

} // namespace
