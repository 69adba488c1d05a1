#include "devices/TestRecord.h"

#include <vector>

#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"

int TestRecord(CdRomDevice dev, const QString& modeName)
{
    using namespace platform;
    constexpr int kBlocks = 27;
    constexpr uint32_t kFirstTrackLba = 150;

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
    std::vector<uint8_t> buffer(kBlocks * 2352);
    const int read = aspi.ReadCD(dev, kFirstTrackLba, kBlocks, buffer.data());
    // The read's sense data is what the box below explains; the restore
    // runs on its own object so it leaves that block alone.
    AspiDevice restore;
    restore.SetAudioReadMode(dev, false);
    if (read == SS_COMP) {
        MessageBox("Record successful.\nYou may use the CD-ROM device with choosen settings.",
                   "KALVO: Test ReadCD successful", MB_ICONINFORMATION);
        return 1;
    }
    aspi.ShowAspiError(read, "Device", "OnDeviceTestRecord", "ReadCD");
    MessageBox("Record not successful.\nPlease try another ReadMode.", "KALVO: Test ReadCD NOT successful",
               MB_ICONERROR);
    return 0;
}
