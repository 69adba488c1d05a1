#pragma once
// Real drives: every SCSI host with an MMC device (peripheral type 5) in
// /sys/class/scsi_generic is a host adapter, numbered in host order. Requests
// go through SG_IO on /dev/sgN (read-write) or /dev/srN, on the adapter's own
// worker thread with a buffer of its own: the caller gets SS_PENDING at once,
// and the data reaches its buffer only when the request was not aborted.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "aspi/Layer.h"
#include "aspi/linux/DigitalPlayer.h"
#include "aspi/linux/LinuxSystem.h"
#include "aspi/linux/Transport.h"

namespace aspi {

// SG_IO time-out of one request. The program waits 5000 ms for a request;
// the kernel gives up well before, so a hung drive ends in an error the
// program still sees instead of a request it has to abandon.
constexpr unsigned kSgTimeoutMs = 4000;
// The kernel does not always keep to it (the ATA layer's error handling
// answers after 5-8 s, virtio-scsi waits for the host for ever): a request
// it has not ended this long after it was sent ends as a time-out
// (HASTAT_TIMEOUT), and its late answer is dropped.
constexpr uint32_t kAnswerMs = 4500;

struct CSgDevice {
    int m_Host = 0, m_Channel = 0, m_Target = 0, m_Lun = 0;
    std::string m_Sg;                // "sg1"
    std::string m_Sr;                // "sr0", or empty
    std::string m_Vendor, m_Model, m_Revision;
    uint8_t m_AnsiVersion = 0;       // as sysfs reports it
    Transport m_Transport = Transport::Scsi;
    int m_Fd = -1;
    std::string m_Node;              // the node m_Fd is open on
    std::string m_Problem;           // why no node could be opened
    bool m_DigitalPlayback = true;   // PLAY is played by reading the audio (under the adapter's lock)
    std::shared_ptr<CDigitalPlayer> m_Player;
};

class CSgAdapter : public CHostAdapter {
public:
    CSgAdapter(std::shared_ptr<ILinuxSystem> sys, std::string identifier, std::vector<CSgDevice> devices);
    ~CSgAdapter() override;

    std::string Identifier() const override { return m_Identifier; }
    uint8_t MaxTargets() const override;
    uint8_t DeviceType(uint8_t target, uint8_t lun, uint8_t* type) override;
    uint32_t Execute(SRB_ExecSCSICmd* srb) override;
    uint32_t Reset(SRB_BusDeviceReset* srb) override;
    std::string DeviceNode(uint8_t target, uint8_t lun) override;
    bool SetDigitalPlayback(uint8_t target, uint8_t lun, bool on, uint8_t readCommand, bool earlyRelative) override;
    bool EndOverdue(void* srb) override;
    void SettleSound();   // tests: every player's sink has what was played so far
    const std::vector<CSgDevice>& Devices() const { return m_Devices; }

private:
    struct Job {
        uint64_t m_Ticket = 0;
        SRB_ExecSCSICmd* m_Srb = nullptr;
        const CSgDevice* m_Device = nullptr;
        bool m_Digital = false;           // the player takes what it plays
        int m_Fd = -1;
        uint8_t m_Cdb[16] = {};
        uint8_t m_CdbLen = 0;
        int m_Direction = 0;              // SG_DXFER_*
        std::vector<uint8_t> m_Buffer;    // the layer's copy of the data
    };
    // A request sent and not yet ended: when it was sent, and its block.
    struct Deadline {
        uint32_t m_Sent = 0;
        SRB_ExecSCSICmd* m_Srb = nullptr;
    };
    CSgDevice* Find(uint8_t target, uint8_t lun);
    void Run();
    void Watch();
    CResult Transfer(Job& job);
    void Report(const Job& job, const std::string& cause);

    std::shared_ptr<ILinuxSystem> m_Sys;
    std::string m_Identifier;
    std::vector<CSgDevice> m_Devices;
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::deque<Job> m_Jobs;
    std::map<uint64_t, Deadline> m_Deadlines;   // by ticket
    uint64_t m_DeadlineChanges = 0;
    bool m_Stop = false;
    std::thread m_Worker;
    std::thread m_Watchdog;
};

// Scans sys's device tree; opens each device's node (nothing is written).
std::vector<AdapterPtr> ScanLinuxAdapters(std::shared_ptr<ILinuxSystem> sys);

} // namespace aspi
