#include "aspi/virtual/VirtualAdapter.h"

#include <algorithm>
#include <cstring>

#include "aspi/scsi_opcodes.h"
#include "platform/Clock.h"

namespace aspi {

CVirtualAdapter::CVirtualAdapter(std::string identifier) : m_Identifier(std::move(identifier)) {}

CVirtualAdapter::~CVirtualAdapter()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
        for (auto& d : m_Drives)
            d.second->HoldCompletions(false);
    }
    m_Cv.notify_all();
    if (m_Worker.joinable())
        m_Worker.join();
}

bool CVirtualAdapter::Attach(uint8_t target, uint8_t lun, DrivePtr drive)
{
    if (target > 7 || lun > 7 || !drive)
        return false;
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Drives[{target, lun}] = std::move(drive);
    return true;
}

DrivePtr CVirtualAdapter::DriveAt(uint8_t target, uint8_t lun) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Drives.find({target, lun});
    return it == m_Drives.end() ? nullptr : it->second;
}

std::vector<DrivePtr> CVirtualAdapter::DrivesAt(uint8_t target) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    std::vector<DrivePtr> drives;
    for (const auto& d : m_Drives)
        if (d.first.first == target)
            drives.push_back(d.second);
    return drives;
}

int CVirtualAdapter::NextFreeTarget() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (uint8_t t = 0; t < 8; ++t) {
        bool used = false;
        for (const auto& d : m_Drives)
            used = used || d.first.first == t;
        if (!used)
            return t;
    }
    return -1;
}

uint8_t CVirtualAdapter::DeviceType(uint8_t target, uint8_t lun, uint8_t* type)
{
    if (!DriveAt(target, lun))
        return SS_NO_DEVICE;
    *type = DTYPE_CDROM;
    return SS_COMP;
}

uint32_t CVirtualAdapter::Execute(SRB_ExecSCSICmd* srb)
{
    DrivePtr drive = DriveAt(srb->SRB_Target, srb->SRB_Lun);
    if (!drive)
        return srb->SRB_Status = SS_NO_DEVICE;
    Job job;
    job.m_Drive = drive;
    job.m_Srb = srb;
    CCommand& c = job.m_Command;
    std::memcpy(c.m_Cdb, srb->CDBByte, srb->SRB_CDBLen);
    c.m_CdbLen = srb->SRB_CDBLen;
    c.m_Flags = srb->SRB_Flags;
    c.m_BufLen = srb->SRB_BufLen;
    const uint8_t opcode = srb->CDBByte[0];
    // the parameter list, taken now
    if ((opcode == SCSIOP_MODE_SELECT6 || opcode == SCSIOP_MODE_SELECT10) && srb->SRB_BufPointer)
        c.m_DataOut.assign(srb->SRB_BufPointer, srb->SRB_BufPointer + std::min<uint32_t>(srb->SRB_BufLen, 0xFFFF));
    srb->SRB_Status = SS_PENDING;
    job.m_Ticket = CPendingRequests::Instance().Register(srb);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Busy || !m_Jobs.empty() || drive->Held()) {
            // behind the requests under way, or held for a test: the worker's
            m_Jobs.push_back(std::move(job));
            StartWorker();
            m_Cv.notify_all();
            return SS_PENDING;
        }
        m_Busy = true;   // keeps the worker and other callers behind this one
    }
    const bool dataIn = (srb->SRB_Flags & SRB_DIR_IN) || !(srb->SRB_Flags & SRB_DIR_OUT);
    if (dataIn && srb->SRB_BufPointer)
        job.m_Command.m_DirectIn = srb->SRB_BufPointer;
    job.m_Result = drive->Execute(job.m_Command);
    job.m_Command.m_DirectIn = nullptr;
    job.m_Executed = true;
    if (job.m_Result.m_Never) {
        Done();   // stays pending: nothing is ever written
    } else if (job.m_Result.m_DelayMs || drive->Held()) {
        Queue(std::move(job), true);   // the worker waits out the drive's time, then completes it
    } else {
        Finish(job);
        Done();
    }
    return SS_PENDING;
}

uint32_t CVirtualAdapter::Reset(SRB_BusDeviceReset* srb)
{
    // A bus device reset goes to the target: all its LUNs are reset.
    std::vector<DrivePtr> drives = DrivesAt(srb->SRB_Target);
    if (drives.empty())
        return srb->SRB_Status = SS_NO_DEVICE;
    Job job;
    job.m_ResetDrives = std::move(drives);
    job.m_Srb = srb;
    job.m_Reset = true;
    srb->SRB_Status = SS_PENDING;
    job.m_Ticket = CPendingRequests::Instance().Register(srb);
    Queue(std::move(job));
    return SS_PENDING;
}

void CVirtualAdapter::Queue(Job job, bool first)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // first: the request the caller had under way goes before those that came meanwhile
        if (first)
            m_Jobs.push_front(std::move(job));
        else
            m_Jobs.push_back(std::move(job));
        if (first)
            m_Busy = false;
        StartWorker();
    }
    m_Cv.notify_all();
}

void CVirtualAdapter::StartWorker()
{
    // Started by the first request that takes time: a program that only
    // asks what answers at once (kalvo-rip --list) never starts it.
    if (!m_Worker.joinable())
        m_Worker = std::thread([this] { Run(); });
}

void CVirtualAdapter::Done()
{
    bool waiting = false;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Busy = false;
        waiting = !m_Jobs.empty();
    }
    if (waiting)
        m_Cv.notify_all();
}

bool CVirtualAdapter::Take(Job* job)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Cv.wait(lock, [this] { return m_Stop || (!m_Jobs.empty() && !m_Busy); });
    if (m_Stop)
        return false;
    *job = std::move(m_Jobs.front());
    m_Jobs.pop_front();
    m_Busy = true;
    return true;
}

void CVirtualAdapter::Finish(Job& job)
{
    // The data is copied into the caller's buffer only while the request
    // is live (an abort before this leaves the block and buffer alone);
    // the buffer then goes back to the drive for its next read.
    auto* srb = static_cast<SRB_ExecSCSICmd*>(job.m_Srb);
    const CResult& result = job.m_Result;
    CPendingRequests::Instance().Complete(job.m_Ticket, [srb, &result] { WriteResult(srb, result); });
    if (!job.m_Result.m_Data.empty())
        job.m_Drive->RecycleBuffer(std::move(job.m_Result.m_Data));
}

void CVirtualAdapter::Run()
{
    for (;;) {
        Job job;
        if (!Take(&job))
            return;
        if (job.m_Reset) {
            for (const DrivePtr& d : job.m_ResetDrives)
                d->Reset();
            for (const DrivePtr& d : job.m_ResetDrives)
                d->WaitWhileHeld();
            auto* srb = static_cast<SRB_BusDeviceReset*>(job.m_Srb);
            CPendingRequests::Instance().Complete(job.m_Ticket, [srb] { FinishReset(srb, SS_COMP); });
            Done();
            continue;
        }
        if (!job.m_Executed)
            job.m_Result = job.m_Drive->Execute(job.m_Command);
        if (job.m_Result.m_Never) {
            Done();
            continue;   // stays pending: nothing is ever written
        }
        if (job.m_Result.m_DelayMs)
            platform::GetClock().Sleep(job.m_Result.m_DelayMs);
        job.m_Drive->WaitWhileHeld();
        Finish(job);
        Done();
    }
}

} // namespace aspi
