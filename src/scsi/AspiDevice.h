#pragma once
// The command object: one SCSI request block and every drive command the
// program sends. Each command takes a copy of the device record and returns
// 1 on success, else the ASPI status of the failed request (0: still pending
// when the wait ended), -1 when no event could be made, -2 when the TEST UNIT
// READY sent first failed or the user declined; -3 to -5 belong to StopPause,
// kTocRefused to ReadTOC.
#include <QString>
#include <cstddef>
#include <cstdint>

#include "aspi/aspi.h"
#include "aspi/scsi_opcodes.h"
#include "scsi/AspiEvent.h"
#include "scsi/CdRomDevice.h"
#include "scsi/CdText.h"
#include "scsi/DriveControl.h"
#include "scsi/Msf.h"
#include "scsi/ReadModes.h"
#include "scsi/SenseInfo.h"
#include "scsi/Toc.h"

class AspiDevice {
public:
    SRB_ExecSCSICmd m_SRB;  // the last request's status and sense stay here

    AspiDevice();

    // Clears the block and addresses it to the device (SC_EXEC_SCSI_CMD,
    // flags 0x48, sense length 18).
    void PrepareRequest(CdRomDevice dev);

    int TestUnitReady(CdRomDevice dev);

    // Table of contents
    int ReadTOC(CdRomDevice dev, TOCInfo& toc);
    // The disc's CD-Text (no box on any failure): 1 with text, kNoCdText
    // when the answer holds none the program can read, else the status.
    int ReadCdText(CdRomDevice dev, CdTextInfo& text);

    // Errors
    void DecodeSense(SenseInfo& info) const;
    SenseInfo DecodeSense() const;
    void ShowAspiError(int status, const QString& module, const QString& function, const QString& action);
    // The same box from sense decoded right after the failed request, so that
    // requests sent since then do not change what it explains.
    static void ShowAspiError(int status, const SenseInfo& sense, const QString& module, const QString& function,
                              const QString& action);

    // Read modes
    int ModeSense(CdRomDevice dev, uint8_t page, uint8_t* buffer, int length);
    int ModeSelect(CdRomDevice dev, int pf, uint8_t* buffer, int length);
    int ReadOrgDensity(CdRomDevice& dev);
    int ReadCapabilities(CdRomDevice dev, CapabilitiesInfo& info);
    int SetAudioReadMode(CdRomDevice dev, bool audio);
    int SetCDSpeed(CdRomDevice dev, int factor);
    int SetCDSpeedMMC(CdRomDevice dev, int factor);
    // count blocks of 2352 bytes from lba into buffer, with the record's read mode.
    int ReadCD(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer);
    int ReadCD10(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer);
    int ReadCDNEC(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer);
    int ReadCDDA(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer);
    int ReadCDMMC(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer);
    // READ CD of audio with the C2 error pointers: each block is followed by
    // kC2PointerBytes, one bit per byte (the first in bit 7), set where the
    // drive could not correct the byte. lba is signed (the lead-in).
    static constexpr int kC2PointerBytes = 294;
    int ReadCDC2(CdRomDevice dev, uint32_t lba, int count, uint8_t* buffer);

    // Drive control
    int PlayMSF(CdRomDevice dev, int32_t start, int32_t length);
    int StopPause(CdRomDevice dev, bool resume);
    int ReadSubChannel(CdRomDevice dev, uint8_t* buffer, int format, int track);
    int ReadPosition(CdRomDevice dev, PositionInfo& pos);
    // SEEK (10) to a block (no box), so that ReadPosition reports its track and index.
    int Seek(CdRomDevice dev, uint32_t lba);
    int LoadEject(CdRomDevice dev, bool load);
    int ResetDevice(CdRomDevice dev);

private:
    struct Command {
        const uint8_t* cdb;
        uint8_t cdbLen;
        uint8_t flags;
        uint8_t* buffer;
        uint32_t bufLen;
    };
    // Prepares the block for dev with the command's fields and runs it on ev.
    int Run(AspiEvent& ev, const CdRomDevice& dev, const Command& cmd);
    // Makes the event, then Run; -1 when no event could be made.
    int Send(const CdRomDevice& dev, const Command& cmd);
    // The same with the CDB as an array of the command's length.
    template <size_t N>
    int Run(AspiEvent& ev, const CdRomDevice& dev, const uint8_t (&cdb)[N], uint8_t flags, uint8_t* buffer = nullptr,
            uint32_t length = 0)
    {
        static_assert(N == 6 || N == 10 || N == 12, "a CDB holds 6, 10 or 12 bytes");
        return Run(ev, dev, {cdb, uint8_t(N), flags, buffer, length});
    }
    template <size_t N>
    int Send(const CdRomDevice& dev, const uint8_t (&cdb)[N], uint8_t flags, uint8_t* buffer = nullptr,
             uint32_t length = 0)
    {
        static_assert(N == 6 || N == 10 || N == 12, "a CDB holds 6, 10 or 12 bytes");
        return Send(dev, {cdb, uint8_t(N), flags, buffer, length});
    }
    void ShowAspiErrorBox(int status, const QString& header, bool allowShort);
    static void ShowAspiErrorBox(int status, const SenseInfo& sense, const QString& header, bool allowShort);
};
