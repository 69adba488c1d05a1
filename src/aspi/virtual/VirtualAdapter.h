#pragma once
// A host adapter of virtual drives. A request the drive answers at once
// completes on the caller's thread, before SendASPI32Command returns (still
// answered SS_PENDING, with the event already set); one that takes time (a
// slowed drive, completions held by a test) and every bus device reset
// complete on the adapter's worker thread. Either way requests complete in
// the order they came.
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "aspi/Layer.h"
#include "aspi/virtual/VirtualDrive.h"

namespace aspi {

class CVirtualAdapter : public CHostAdapter {
public:
    explicit CVirtualAdapter(std::string identifier = "VIRTUAL");
    ~CVirtualAdapter() override;

    // Places a drive at target/lun (replacing one there). False when the
    // address is outside 0-7.
    bool Attach(uint8_t target, uint8_t lun, DrivePtr drive);
    DrivePtr DriveAt(uint8_t target, uint8_t lun) const;
    std::vector<DrivePtr> DrivesAt(uint8_t target) const;
    int NextFreeTarget() const;

    std::string Identifier() const override { return m_Identifier; }
    uint8_t MaxTargets() const override { return m_MaxTargets; }
    uint32_t MaxTransfer() const override { return m_MaxTransfer; }
    uint16_t AlignmentMask() const override { return m_Alignment; }
    // What the host adapter inquiry reports (HA_Unique).
    void SetLimits(uint8_t maxTargets, uint16_t alignmentMask, uint32_t maxTransfer)
    {
        m_MaxTargets = maxTargets;
        m_Alignment = alignmentMask;
        m_MaxTransfer = maxTransfer;
    }
    uint8_t DeviceType(uint8_t target, uint8_t lun, uint8_t* type) override;
    uint32_t Execute(SRB_ExecSCSICmd* srb) override;
    uint32_t Reset(SRB_BusDeviceReset* srb) override;
    std::string ImageName(uint8_t target, uint8_t lun) override;
    bool LoadImage(uint8_t target, uint8_t lun, const std::string& path, std::string* error) override;

private:
    struct Job {
        uint64_t m_Ticket = 0;
        void* m_Srb = nullptr;
        bool m_Reset = false;
        DrivePtr m_Drive;
        std::vector<DrivePtr> m_ResetDrives;   // every LUN of the reset target
        CCommand m_Command;
        bool m_Executed = false;               // m_Result holds the drive's answer
        CResult m_Result;
    };
    void Run();
    bool Take(Job* job);                 // false when the adapter stops
    void Queue(Job job, bool first = false);
    void Finish(Job& job);               // the result into the block, the buffer back to the drive
    void Done();                         // the request under way is finished
    void StartWorker();                  // once, with m_Mutex held

    std::string m_Identifier;
    uint8_t m_MaxTargets = 8;
    uint16_t m_Alignment = 0;
    uint32_t m_MaxTransfer = 0x10000;
    mutable std::mutex m_Mutex;
    std::map<std::pair<uint8_t, uint8_t>, DrivePtr> m_Drives;
    std::condition_variable m_Cv;
    std::deque<Job> m_Jobs;
    bool m_Busy = false;   // a request is under way, on the worker or a caller's thread
    bool m_Stop = false;
    std::thread m_Worker;
};

} // namespace aspi
