#include "devices/TestRecord.h"

#include <vector>

#include "devices/ByteOrder.h"
#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"

int TestRecord(CdRomDevice dev, const QString& modeName)
{
    using namespace platform;
    constexpr int kBlocks = 27;
    constexpr uint32_t kTestLba = 2 * kFramesPerSecond;   // two seconds into the first track

    const QString drive = dev.m_VendorID + ' ' + dev.m_ProductID +
                          QString::asprintf(" (%i, %i, %i, ", dev.m_HA, dev.m_Target, dev.m_LUN) + modeName + ')';
    MessageBox("Please insert a CD with an audio track as first track for device:\n" + drive, "KALVO: Test ReadCD",
               MB_ICONINFORMATION);

    AspiDevice aspi;
    aspi.StopPause(dev, false);
    int status = aspi.TestUnitReady(dev);
    if (status != SS_COMP) {
        aspi.ShowAspiError(status, "Device", "OnDeviceTestRecord", "TestUnitReady");
        return 0;
    }
    status = aspi.SetAudioReadMode(dev, true);
    if (status != SS_COMP) {
        aspi.ShowAspiError(status, "Device", "OnDeviceTestRecord", "Set Sector Size");
        MessageBox("Test not successful.\nPlease try another ReadMode.", "KALVO: Test SetSectorsize NOT successful",
                   MB_ICONERROR);
        return 0;
    }
    std::vector<uint8_t> buffer(kBlocks * kBlockSize);
    const int read = aspi.ReadCD(dev, kTestLba, kBlocks, buffer.data());
    // The box below explains the read, not the restore sent after it.
    const SenseInfo readSense = aspi.DecodeSense();
    aspi.SetAudioReadMode(dev, false);
    if (read == SS_COMP && LooksByteSwapped(buffer.data(), buffer.size())) {
        // The read worked, but this mode's byte order is not the drive's:
        // a recording would be noise.
        MessageBox("The audio was read, but its bytes look swapped: with this ReadMode the samples of this drive come "
                   "in the wrong byte order, and a recording would be noise.\nPlease try another ReadMode.",
                   "KALVO: Test ReadCD: wrong byte order", MB_ICONWARNING);
        return 0;
    }
    if (read == SS_COMP) {
        MessageBox("Record successful.\nYou may use the CD-ROM device with choosen settings.",
                   "KALVO: Test ReadCD successful", MB_ICONINFORMATION);
        return 1;
    }
    AspiDevice::ShowAspiError(read, readSense, "Device", "OnDeviceTestRecord", "ReadCD");
    MessageBox("Record not successful.\nPlease try another ReadMode.", "KALVO: Test ReadCD NOT successful",
               MB_ICONERROR);
    return 0;
}
