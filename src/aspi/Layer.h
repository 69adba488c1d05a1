#pragma once
// Inside the pass-through layer: host adapters, the configuration the entry
// points answer with, and how a request's result reaches the caller's block.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "aspi/aspi.h"

namespace aspi {

// The outcome of one SC_EXEC_SCSI_CMD, built apart from the caller's memory
// and copied into the block and buffer only when the request is still live.
struct CResult {
    uint8_t m_Status = SS_COMP;
    uint8_t m_HaStat = HASTAT_OK;
    uint8_t m_TargStat = STATUS_GOOD;
    std::vector<uint8_t> m_Sense;   // fixed-format sense data
    std::vector<uint8_t> m_Data;    // data in
    bool m_Never = false;           // the request never completes
    uint32_t m_DelayMs = 0;         // the drive takes this long (on the clock)
};

CResult CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq, int64_t info = -1);

// Copies a result into the block (data, sense, host and target status, then
// SRB_Status) and signals the block's event when it asked for one. The flags
// and the event are read before the status is stored: the status is the last
// thing either touches in the block, as a caller that polls may free the block
// as soon as it reads a final status.
void WriteResult(SRB_ExecSCSICmd* srb, const CResult& result, bool signal = true);
void FinishReset(SRB_BusDeviceReset* srb, uint8_t status);
// Tests: runs right after a final status is stored, the moment from which a
// polling caller may free its block (nullptr: nothing runs).
void SetStatusStoredHook(std::function<void(void* srb)> hook);

class CHostAdapter {
public:
    virtual ~CHostAdapter() = default;
    virtual std::string Identifier() const = 0;          // HA_Identifier (16 characters)
    virtual uint8_t MaxTargets() const { return 8; }
    virtual uint32_t MaxTransfer() const { return 0x10000; }
    virtual uint16_t AlignmentMask() const { return 0; }
    // SS_COMP with *type set, or SS_NO_DEVICE.
    virtual uint8_t DeviceType(uint8_t target, uint8_t lun, uint8_t* type) = 0;
    // Final status, or SS_PENDING when the adapter completes the block later.
    virtual uint32_t Execute(SRB_ExecSCSICmd* srb) = 0;
    virtual uint32_t Reset(SRB_BusDeviceReset* srb) = 0;
    // An aborted request the adapter has given up waiting for (its answer
    // time ran out, a frozen machine woke both clocks at once): ends it as
    // the time-out it is, without its event. True when it did.
    virtual bool EndOverdue(void* /*srb*/) { return false; }
    // The system's device node of a drive ("/dev/sg1"); empty when it has none.
    virtual std::string DeviceNode(uint8_t /*target*/, uint8_t /*lun*/) { return std::string(); }
    // A virtual drive's image ("no disc" with an empty tray); empty for a
    // real drive or an unknown address.
    virtual std::string ImageName(uint8_t /*target*/, uint8_t /*lun*/) { return std::string(); }
    // Puts the .cue image at path into a virtual drive, in memory only;
    // false with the reason when it can't.
    virtual bool LoadImage(uint8_t /*target*/, uint8_t /*lun*/, const std::string& /*path*/, std::string* error)
    {
        *error = "not a virtual drive";
        return false;
    }
    // Real drives: PLAY by reading the audio and sending it to the sound
    // server (on), or through the drive's own audio output. False: not a
    // drive that can.
    virtual bool SetDigitalPlayback(uint8_t /*target*/, uint8_t /*lun*/, bool /*on*/, uint8_t /*readCommand*/,
                                    bool /*earlyRelative*/)
    {
        return false;
    }
};
using AdapterPtr = std::shared_ptr<CHostAdapter>;

// Requests under way. Register gives a ticket for a block; Complete runs the
// writer only while the ticket is live (under the table's lock, so an abort
// either comes before and nothing is written, or after and finds the request
// done). Registering the same block again drops its older ticket: a block
// that is reused is never written by the request it carried before.
class CPendingRequests {
public:
    static CPendingRequests& Instance();
    uint64_t Register(void* srb);
    bool Complete(uint64_t ticket, const std::function<void()>& write);
    void Abort(void* srb);
    bool IsPending(void* srb);
    bool IsLive(uint64_t ticket);   // neither completed nor aborted
};

// The configuration the entry points answer with.
void InstallAdapters(std::vector<AdapterPtr> adapters);
void ResetConfiguration();                     // back to the default, built at the next call
std::vector<AdapterPtr> CurrentAdapters();     // builds the default when none is installed
// The default: real drives, then the virtual drives of the configuration file.
std::vector<AdapterPtr> BuildDefaultAdapters();

// Messages for the user about the configuration and the devices (malformed
// entries, unreadable device nodes); each also goes to stderr once. A message
// may concern one drive: the adapter it sits on and its target and LUN.
void AddMessage(const std::string& text);
void AddMessage(const std::string& text, const AdapterPtr& adapter, int target, int lun);
std::vector<std::string> Messages();
void ClearMessages();
// Message number index, with the address of the drive it concerns in the
// current configuration (0xFF for each part it names no drive by: an
// adapter-wide message has a host adapter and target 0xFF). False past the end.
bool MessageAt(size_t index, std::string* text, uint8_t* ha, uint8_t* target, uint8_t* lun);
uint32_t SetDigitalPlayback(uint8_t ha, uint8_t target, uint8_t lun, uint8_t on, uint8_t readCommand,
                            uint8_t earlyRelative);
uint32_t GetMessage(uint32_t index, uint8_t* ha, uint8_t* target, uint8_t* lun, char* buf, uint32_t size);

} // namespace aspi
