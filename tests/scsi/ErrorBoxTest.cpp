// Texts, captions and styles of the error boxes.
#include <gtest/gtest.h>

#include "FakeAspi.h"
#include "ScsiTestUtil.h"
#include "common/RecordedBoxes.h"
#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"

namespace {

const char* const kHeader = "Modul: \t\tAspiDevice\nFunction: \t\tReadTOC\nAction: \t\tExecSCSICmd\n\n";

QString FullText(const char* status, const char* targ, const char* code, const char* key, const char* name,
                 const char* asc, const char* ascq, const char* description)
{
    QString text = QString::fromLatin1(kHeader) + "An error occured during execution of an ASPI-Command!\n\n"
        + QString("ASPI-Status:\t%1\n").arg(status) + QString("Target-Status:\t%1\n\n").arg(targ)
        + QString("Error-Code\t%1\nSense-Key\t%2 - %3\n").arg(code, key, name)
        + QString("ASC\t\t%1\nASCQ\t\t%2\n\n").arg(asc, ascq);
    if (*description)
        text += QString("Error Description\t%1").arg(description);
    return text;
}

struct BoxCase {
    const char* name;
    std::vector<uint8_t> sense;   // bytes 0, 2, 12, 13
    uint8_t targStat;
    QString text;
};

TEST(ErrorBoxes, ShowAspiErrorTexts)
{
    const BoxCase cases[] = {
        {"medium not present", {0x70, 0x02, 0x3A, 0x00}, 2, "No CD-ROM in drive"},
        {"medium not present, tray open", {0x70, 0x02, 0x3A, 0x02}, 2, "No CD-ROM in drive"},
        {"becoming ready", {0x70, 0x02, 0x04, 0x01}, 2,
         "Logical unit is in process of becoming ready.\nTry again later!"},
        {"not ready", {0x70, 0x02, 0x04, 0x03}, 2, "Logical unit not ready.\nTry again later!"},
        {"medium changed", {0x70, 0x06, 0x28, 0x00}, 2,
         "Not ready to ready transition (Medium may have changed)\nTry again later!"},
        {"invalid field", {0x70, 0x05, 0x24, 0x00}, 2,
         FullText("04", "02", "70", "05", "Illegal Request", "24", "00", "INVALID FIELD IN CDB")},
        {"read error", {0xF0, 0x03, 0x11, 0x00}, 2,
         FullText("04", "02", "70", "03", "Medium Error", "11", "00", "UNRECOVERED READ ERROR")},
        {"sense key 0Fh", {0x70, 0x0F, 0x00, 0x00}, 2, FullText("04", "02", "70", "0F", "", "00", "00", "")},
        {"error code below 10h", {0x05, 0x0B, 0x00, 0x00}, 0, FullText("04", "00", " 5", "0B", "Aborted Command", "00", "00", "")},
        {"unknown ASC", {0x70, 0x03, 0x11, 0x05}, 2, FullText("04", "02", "70", "03", "Medium Error", "11", "05", "")},
        {"becoming ready with another ASCQ", {0x70, 0x02, 0x04, 0x02}, 2,
         FullText("04", "02", "70", "02", "Not Ready", "04", "02", "")},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedBoxes boxes;
        AspiDevice device;
        device.m_SRB.SenseArea[0] = c.sense[0];
        device.m_SRB.SenseArea[2] = c.sense[1];
        device.m_SRB.SenseArea[12] = c.sense[2];
        device.m_SRB.SenseArea[13] = c.sense[3];
        device.m_SRB.SRB_TargStat = c.targStat;
        device.ShowAspiError(4, "AspiDevice", "ReadTOC", "ExecSCSICmd");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO detected an ASPI-error");
        EXPECT_EQ(boxes.Boxes()[0].style, platform::MB_ICONERROR);
    }
}

TEST(ErrorBoxes, DecodeSenseFields)
{
    AspiDevice device;
    const uint8_t sense[14] = {0xF0, 0, 0xE5, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x01};
    std::copy(std::begin(sense), std::end(sense), device.m_SRB.SenseArea);
    device.m_SRB.SRB_TargStat = 2;
    SenseInfo info;
    device.DecodeSense(info);
    EXPECT_EQ(info.ErrorCode, 0x70);
    EXPECT_EQ(info.SenseKey, 0x05);
    EXPECT_EQ(info.KeyName, "Illegal Request");
    EXPECT_EQ(info.ASC, 0x3A);
    EXPECT_EQ(info.ASCQ, 0x01);
    EXPECT_EQ(info.TargStat, 2);
    EXPECT_EQ(info.ASCText, "MEDIUM NOT PRESENT");
}

TEST(ErrorBoxes, FreshObjectAfterTimeOutShowsZeroSense)
{
    RecordedBoxes boxes;
    AspiDevice device;
    device.ShowAspiError(0, "AspiDevice", "StopPause", "ExecSCSICmd");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Modul: \t\tAspiDevice\nFunction: \t\tStopPause\nAction: \t\tExecSCSICmd\n\n"
              "An error occured during execution of an ASPI-Command!\n\n"
              "ASPI-Status:\t00\nTarget-Status:\t00\n\nError-Code\t 0\nSense-Key\t00 - No Sense\n"
              "ASC\t\t00\nASCQ\t\t00\n\n");
}

TEST(ErrorBoxes, HostStatusIsNamedAfterTheAspiStatus)
{
    const struct {
        uint8_t haStat;
        const char* line;   // nullptr: no line
    } cases[] = {
        {HASTAT_TIMEOUT, "Host-Status:\t09 - the drive did not answer within 5 s\n"},
        {HASTAT_SEL_TO, "Host-Status:\t11 - the drive is not there (selection time-out)\n"},
        {HASTAT_PHASE_ERR, "Host-Status:\t14 - the host adapter failed the command\n"},
        {0x55, "Host-Status:\t55 - host adapter status not known to this program\n"},
        {HASTAT_OK, nullptr},
    };
    for (const auto& c : cases) {
        RecordedBoxes boxes;
        AspiDevice device;
        device.m_SRB.SRB_HaStat = c.haStat;
        device.ShowAspiError(SS_ERR, "AspiDevice", "ReadTOC", "ExecSCSICmd");
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        QString expected = FullText("04", "00", " 0", "00", "No Sense", "00", "00", "");
        if (c.line)
            expected.insert(expected.indexOf("Target-Status"), QString::fromLatin1(c.line));
        EXPECT_EQ(boxes.Boxes()[0].text, expected) << int(c.haStat);
    }
}

TEST(ErrorBoxes, ReportErrorTextAndResult)
{
    RecordedBoxes boxes;
    EXPECT_EQ(ReportError("Save", "mmioWrite", "Write audiodata in data chunk", -1), -1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              "Modul: \t\tSave\nFunction: \t\tmmioWrite\nAction: \t\tWrite audiodata in data chunk\nErrornumber: \t-1\n\n");
    EXPECT_EQ(boxes.Boxes()[0].caption, "KALVO detected an error");
    EXPECT_EQ(boxes.Boxes()[0].style, platform::MB_OK);
}

TEST(ErrorBoxes, ReportErrorKeepsPercentSignsOfItsTextsAsTheyAre)
{
    // A file name in the action may hold "%1" or "%2" (titles do)
    platform::RecordingMessageBox boxes;
    platform::ScopedMessageBoxHandler scoped(boxes);
    ReportError("Wave %1", "mmioOpen %2", "Open file /music/100%1 %2 hits.wav", 11);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Modul: \t\tWave %1\nFunction: \t\tmmioOpen %2\n"
                                     "Action: \t\tOpen file /music/100%1 %2 hits.wav\nErrornumber: \t11\n\n");
}

TEST(ErrorBoxes, CommandsThatReportTheirOwnFailures)
{
    const struct {
        const char* name;
        std::function<int(AspiDevice&)> run;
        std::vector<FakeAnswer> answers;
        const char* header;
    } cases[] = {
        {"ReadTOC", [](AspiDevice& d) { TOCInfo t; return d.ReadTOC(TestDevice(), t); },
         {FakeAspi::Ok(), FakeAspi::Check(5, 0x24, 0)}, kHeader},
        {"SetCDSpeedMMC", [](AspiDevice& d) { return d.SetCDSpeedMMC(TestDevice(), 8); },
         {FakeAspi::Ok(), FakeAspi::Check(5, 0x24, 0)},
         "Modul: \t\tAspiDevice\nFunction: \t\tSetCDSpeedMMC\nAction: \t\tExecSCSICmd\n\n"},
        {"StopPause", [](AspiDevice& d) { return d.StopPause(TestDevice(), false); },
         {FakeAspi::Ok(), FakeAspi::Ok(PositionResponse(0x11)), FakeAspi::Check(5, 0x24, 0)},
         "Modul: \t\tAspiDevice\nFunction: \t\tStopPause\nAction: \t\tExecSCSICmd\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedBoxes boxes;
        FakeAspi fake;
        fake.Push(c.answers);
        AspiDevice device;
        EXPECT_EQ(c.run(device), SS_ERR);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(c.header)) << boxes.Boxes()[0].text.toStdString();
        EXPECT_TRUE(boxes.Boxes()[0].text.endsWith("Error Description\tINVALID FIELD IN CDB"));
    }
}

TEST(ErrorBoxes, QuietCommandsShowNothingOnFailure)
{
    RecordedBoxes boxes;
    FakeAspi fake;
    fake.responder = [](const FakeRequest&) { return FakeAspi::Check(5, 0x24, 0); };
    AspiDevice device;
    uint8_t buffer[2352];
    PositionInfo pos;
    CapabilitiesInfo caps;
    CdRomDevice dev = TestDevice(3, 0, 1);
    EXPECT_EQ(device.TestUnitReady(dev), SS_ERR);
    EXPECT_EQ(device.ReadCD(dev, 0, 1, buffer), SS_ERR);
    EXPECT_EQ(device.SetAudioReadMode(dev, true), SS_ERR);
    EXPECT_EQ(device.ReadOrgDensity(dev), SS_ERR);
    EXPECT_EQ(device.ReadCapabilities(dev, caps), SS_ERR);
    EXPECT_EQ(device.PlayMSF(dev, 150, 75), SS_ERR);
    EXPECT_EQ(device.ReadPosition(dev, pos), SS_ERR);
    EXPECT_EQ(device.StopPause(dev, false), -2);
    EXPECT_EQ(device.LoadEject(dev, false), SS_ERR);
    EXPECT_TRUE(boxes.Boxes().empty());
}

} // namespace
