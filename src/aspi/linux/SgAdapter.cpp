#include "aspi/linux/SgAdapter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <scsi/sg.h>

#include "aspi/linux/HostErrors.h"
#include "aspi/scsi_opcodes.h"
#include "platform/Clock.h"

namespace aspi {

namespace {

constexpr const char* kSgClass = "/sys/class/scsi_generic/";

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\t' || s.back() == '\0'))
        s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
        ++i;
    return s.substr(i);
}

int Number(const std::string& name, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    if (name.compare(0, n, prefix) != 0 || name.size() == n)
        return -1;
    for (size_t i = n; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9')
            return -1;
    return std::atoi(name.c_str() + n);
}

// Opcodes whose data goes to the drive, for blocks that name no direction.
bool WritesData(uint8_t opcode)
{
    static const uint8_t kOut[] = {0x04, 0x0A, 0x15, 0x2A, 0x2E, 0x3B, 0x55, 0xAA};
    return std::find(std::begin(kOut), std::end(kOut), opcode) != std::end(kOut);
}

void PutText(uint8_t* p, const std::string& text, size_t width)
{
    std::memset(p, ' ', width);
    std::memcpy(p, text.data(), std::min(text.size(), width));
}

} // namespace

CSgAdapter::CSgAdapter(std::shared_ptr<ILinuxSystem> sys, std::string identifier, std::vector<CSgDevice> devices)
    : m_Sys(std::move(sys)), m_Identifier(std::move(identifier)), m_Devices(std::move(devices))
{
    for (CSgDevice& d : m_Devices)
        if (d.m_Fd >= 0)
            d.m_Player = std::make_shared<CDigitalPlayer>([this, &d](const std::vector<uint8_t>& cdb, uint32_t dataIn) {
                Job job;
                job.m_Device = &d;
                job.m_Fd = d.m_Fd;
                std::copy(cdb.begin(), cdb.end(), job.m_Cdb);
                job.m_CdbLen = static_cast<uint8_t>(cdb.size());
                job.m_Direction = dataIn ? SG_DXFER_FROM_DEV : SG_DXFER_NONE;
                job.m_Buffer.assign(dataIn, 0);
                return Transfer(job);
            });
    m_Worker = std::thread([this] { Run(); });
    m_Watchdog = std::thread([this] { Watch(); });
}

CSgAdapter::~CSgAdapter()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Cv.notify_all();
    m_Watchdog.join();
    m_Worker.join();   // a request under way ends with the kernel's time-out
    for (CSgDevice& d : m_Devices)
        d.m_Player.reset();   // its sound thread reads through this adapter
    for (CSgDevice& d : m_Devices)
        if (d.m_Fd >= 0)
            m_Sys->Close(d.m_Fd);
}

uint8_t CSgAdapter::MaxTargets() const
{
    for (const CSgDevice& d : m_Devices)
        if (d.m_Target >= 8)
            return 16;
    return 8;
}

CSgDevice* CSgAdapter::Find(uint8_t target, uint8_t lun)
{
    for (CSgDevice& d : m_Devices)
        if (d.m_Target == target && d.m_Lun == lun)
            return &d;
    return nullptr;
}

uint8_t CSgAdapter::DeviceType(uint8_t target, uint8_t lun, uint8_t* type)
{
    if (!Find(target, lun))
        return SS_NO_DEVICE;
    *type = DTYPE_CDROM;
    return SS_COMP;
}

uint32_t CSgAdapter::Execute(SRB_ExecSCSICmd* srb)
{
    CSgDevice* dev = Find(srb->SRB_Target, srb->SRB_Lun);
    if (!dev)
        return srb->SRB_Status = SS_NO_DEVICE;
    CResult result;
    if (dev->m_Fd < 0) {
        // No node to talk to: INQUIRY is answered from sysfs so the drive
        // shows up with its name; everything else fails.
        if (srb->CDBByte[0] == 0x12 && !(srb->CDBByte[1] & 0x01) && srb->CDBByte[2] == 0) {
            std::vector<uint8_t> d(36, 0);
            d[0] = DTYPE_CDROM;
            d[1] = 0x80;
            d[2] = SpeaksAtapi(dev->m_Transport) ? 0 : dev->m_AnsiVersion;
            d[3] = 0x02;
            d[4] = 31;
            PutText(&d[8], dev->m_Vendor, 8);
            PutText(&d[16], dev->m_Model, 16);
            PutText(&d[32], dev->m_Revision, 4);
            d.resize(std::min<size_t>(d.size(), srb->CDBByte[4]));
            result.m_Data = std::move(d);
        } else {
            result.m_Status = SS_ERR;
            result.m_HaStat = HASTAT_SEL_TO;
        }
        WriteResult(srb, result);
        return srb->SRB_Status;
    }

    Job job;
    job.m_Srb = srb;
    job.m_Device = dev;
    job.m_Fd = dev->m_Fd;
    std::memcpy(job.m_Cdb, srb->CDBByte, srb->SRB_CDBLen);
    job.m_CdbLen = srb->SRB_CDBLen;
    const uint8_t dir = srb->SRB_Flags & (SRB_DIR_IN | SRB_DIR_OUT);
    if (srb->SRB_BufLen == 0)
        job.m_Direction = SG_DXFER_NONE;
    else if (dir == SRB_DIR_OUT || (dir == 0 && WritesData(srb->CDBByte[0])))
        job.m_Direction = SG_DXFER_TO_DEV;
    else
        job.m_Direction = SG_DXFER_FROM_DEV;
    if (job.m_Direction == SG_DXFER_TO_DEV)
        job.m_Buffer.assign(srb->SRB_BufPointer, srb->SRB_BufPointer + srb->SRB_BufLen);
    else
        job.m_Buffer.assign(srb->SRB_BufLen, 0);
    srb->SRB_Status = SS_PENDING;
    job.m_Ticket = CPendingRequests::Instance().Register(srb);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Deadlines[job.m_Ticket] = {platform::GetTickCount(), srb};
        ++m_DeadlineChanges;
        m_Jobs.push_back(std::move(job));
    }
    m_Cv.notify_all();
    return SS_PENDING;
}

void CSgAdapter::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_Cv.wait(lock, [this] { return m_Stop || !m_Jobs.empty(); });
            if (m_Stop)
                return;
            job = std::move(m_Jobs.front());
            m_Jobs.pop_front();
            job.m_Digital = job.m_Device->m_DigitalPlayback && job.m_Device->m_Player;
        }
        // A request that ran out of time (or was aborted) while it waited
        // behind a hung one is not sent any more.
        CResult result;
        const uint32_t dataIn = job.m_Direction == SG_DXFER_FROM_DEV ? static_cast<uint32_t>(job.m_Buffer.size()) : 0;
        if (CPendingRequests::Instance().IsLive(job.m_Ticket)
            && !(job.m_Digital && job.m_Device->m_Player->Handle(job.m_Cdb, job.m_CdbLen, dataIn, &result)))
            result = Transfer(job);
        SRB_ExecSCSICmd* srb = job.m_Srb;
        {
            // Under the lock, as the watch and an abort end a request: an abort
            // either finds the deadline and ends the request itself, or comes
            // after this completion.
            std::lock_guard<std::mutex> lock(m_Mutex);
            auto deadline = m_Deadlines.find(job.m_Ticket);
            // An answer past the answer time is the time-out, even when no
            // thread ran before it came (a suspended machine, a guest its
            // emulator held while the drive read).
            if (deadline != m_Deadlines.end() && platform::GetTickCount() - deadline->second.m_Sent >= kAnswerMs) {
                result = CResult();
                result.m_Status = SS_ERR;
                result.m_HaStat = HASTAT_TIMEOUT;
            }
            if (deadline != m_Deadlines.end())
                m_Deadlines.erase(deadline);
            ++m_DeadlineChanges;
            // an aborted or timed-out request is no longer registered: nothing is written
            CPendingRequests::Instance().Complete(job.m_Ticket, [srb, &result] { WriteResult(srb, result); });
        }
        m_Cv.notify_all();
    }
}

void CSgAdapter::Watch()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    while (!m_Stop) {
        if (m_Deadlines.empty()) {
            m_Cv.wait(lock, [this] { return m_Stop || !m_Deadlines.empty(); });
            continue;
        }
        const uint32_t now = platform::GetTickCount();
        uint32_t wait = kAnswerMs;
        for (auto it = m_Deadlines.begin(); it != m_Deadlines.end();) {
            const uint32_t elapsed = now - it->second.m_Sent;
            if (elapsed < kAnswerMs) {
                wait = std::min(wait, kAnswerMs - elapsed);
                ++it;
                continue;
            }
            CResult late;
            late.m_Status = SS_ERR;
            late.m_HaStat = HASTAT_TIMEOUT;
            SRB_ExecSCSICmd* srb = it->second.m_Srb;
            CPendingRequests::Instance().Complete(it->first, [srb, &late] { WriteResult(srb, late); });
            it = m_Deadlines.erase(it);
            wait = 0;
        }
        if (wait == 0)
            continue;
        const uint64_t changes = m_DeadlineChanges;
        platform::GetClock().WaitFor(m_Cv, lock, [this, changes] { return m_Stop || m_DeadlineChanges != changes; },
                                     wait);
    }
}

void CSgAdapter::Report(const Job& job, const std::string& cause)
{
    const char* name = ScsiOpcodeName(job.m_Cdb[0]);
    char opcode[8];
    std::snprintf(opcode, sizeof opcode, "%02Xh", unsigned(job.m_Cdb[0]));
    AddMessage(job.m_Device->m_Node + ": " + (name ? name : opcode) + ": the kernel ended it with " + cause);
}

CResult CSgAdapter::Transfer(Job& job)
{
    CResult result;
    uint8_t sense[32] = {};
    sg_io_hdr_t h {};
    h.interface_id = 'S';
    h.dxfer_direction = job.m_Direction;
    h.cmd_len = job.m_CdbLen;
    h.cmdp = job.m_Cdb;
    h.dxfer_len = static_cast<unsigned>(job.m_Buffer.size());
    h.dxferp = job.m_Buffer.empty() ? nullptr : job.m_Buffer.data();
    h.mx_sb_len = sizeof sense;
    h.sbp = sense;
    h.timeout = kSgTimeoutMs;

    const int rc = m_Sys->Ioctl(job.m_Fd, SG_IO, &h);
    constexpr unsigned kDriverTimeOut = 0x06;
    if (rc != 0 || h.host_status != 0 || (h.driver_status & 0x0F) == kDriverTimeOut) {
        const CHostError error = rc != 0 ? IoctlError(-rc)
            : h.host_status != 0         ? HostByteError(static_cast<uint8_t>(h.host_status))
                                         : DriverTimeOut();
        result.m_Status = SS_ERR;
        result.m_HaStat = error.m_HaStat;
        Report(job, error.m_Cause);
        if (rc == 0) {
            // no data the kernel vouches for; the drive's sense, if it sent any
            result.m_TargStat = h.status;
            if (h.status == STATUS_CHKCOND)
                result.m_Sense.assign(sense, sense + std::min<size_t>(h.sb_len_wr, sizeof sense));
        }
        return result;
    }
    if (h.status != STATUS_GOOD) {
        result.m_Status = SS_ERR;
        result.m_TargStat = h.status;
        result.m_Sense.assign(sense, sense + std::min<size_t>(h.sb_len_wr, sizeof sense));
    }
    if (job.m_Direction == SG_DXFER_FROM_DEV) {
        // what the drive sent; the rest of the caller's buffer stays as it was
        const size_t resid = h.resid > 0 ? std::min<size_t>(static_cast<size_t>(h.resid), job.m_Buffer.size()) : 0;
        job.m_Buffer.resize(job.m_Buffer.size() - resid);
        // The ATA layer turns an ATAPI drive's ANSI version 0 into 5 (SPC-3);
        // the program's read-mode rules need the drive's own answer.
        const bool standardInquiry = job.m_Cdb[0] == SCSIOP_INQUIRY && !(job.m_Cdb[1] & 0x01);
        if (standardInquiry && SpeaksAtapi(job.m_Device->m_Transport) && job.m_Buffer.size() > 2)
            job.m_Buffer[2] = 0;
        result.m_Data = std::move(job.m_Buffer);
    }
    return result;
}

uint32_t CSgAdapter::Reset(SRB_BusDeviceReset* srb)
{
    // A bus device reset goes to the target, whichever LUN the block names.
    CSgDevice* dev = Find(srb->SRB_Target, srb->SRB_Lun);
    for (size_t i = 0; !dev && i < m_Devices.size(); ++i)
        if (m_Devices[i].m_Target == srb->SRB_Target)
            dev = &m_Devices[i];
    if (!dev)
        return srb->SRB_Status = SS_NO_DEVICE;
    if (dev->m_Player)
        dev->m_Player->Reset();
    int what = SG_SCSI_RESET_DEVICE;
    const uint8_t status = dev->m_Fd >= 0 && m_Sys->Ioctl(dev->m_Fd, SG_SCSI_RESET, &what) == 0 ? SS_COMP : SS_ERR;
    FinishReset(srb, status);
    return status;
}

std::string CSgAdapter::DeviceNode(uint8_t target, uint8_t lun)
{
    const CSgDevice* dev = Find(target, lun);
    return dev ? dev->m_Node : std::string();
}

bool CSgAdapter::EndOverdue(void* block)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        auto it = std::find_if(m_Deadlines.begin(), m_Deadlines.end(),
                               [block](const auto& d) { return d.second.m_Srb == block; });
        if (it == m_Deadlines.end() || platform::GetTickCount() - it->second.m_Sent < kAnswerMs)
            return false;
        const uint64_t ticket = it->first;
        m_Deadlines.erase(it);
        ++m_DeadlineChanges;
        CResult late;
        late.m_Status = SS_ERR;
        late.m_HaStat = HASTAT_TIMEOUT;
        auto* srb = static_cast<SRB_ExecSCSICmd*>(block);
        // under the lock, so the worker's own completion cannot come between
        CPendingRequests::Instance().Complete(ticket, [srb, &late] { WriteResult(srb, late, false); });
    }
    m_Cv.notify_all();
    return true;
}

bool CSgAdapter::SetDigitalPlayback(uint8_t target, uint8_t lun, bool on, uint8_t readCommand, bool earlyRelative)
{
    CSgDevice* dev = Find(target, lun);
    if (!dev || !dev->m_Player)
        return false;
    dev->m_Player->SetReadCommand(readCommand, earlyRelative);
    std::lock_guard<std::mutex> lock(m_Mutex);
    dev->m_DigitalPlayback = on;
    return true;
}

void CSgAdapter::SettleSound()
{
    for (CSgDevice& d : m_Devices)
        if (d.m_Player)
            d.m_Player->SettleSound();
}

std::vector<AdapterPtr> ScanLinuxAdapters(std::shared_ptr<ILinuxSystem> sys)
{
    std::map<int, std::vector<CSgDevice>> hosts;
    std::vector<std::string> names = sys->ListDir(kSgClass);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return Number(a, "sg") < Number(b, "sg");
    });
    for (const std::string& name : names) {
        if (Number(name, "sg") < 0)
            continue;
        const std::string dir = kSgClass + name + "/device";
        std::string text, link;
        if (!sys->ReadText(dir + "/type", &text) || Trim(text) != "5")
            continue;
        CSgDevice d;
        if (!sys->ReadLink(dir, &link))
            continue;
        const std::string hctl = link.substr(link.rfind('/') == std::string::npos ? 0 : link.rfind('/') + 1);
        if (std::sscanf(hctl.c_str(), "%d:%d:%d:%d", &d.m_Host, &d.m_Channel, &d.m_Target, &d.m_Lun) != 4
            || d.m_Target < 0 || d.m_Target > 15 || d.m_Lun < 0 || d.m_Lun > 7) {
            AddMessage("cannot place " + name + " (" + hctl + ") on a host adapter");
            continue;
        }
        d.m_Sg = name;
        if (sys->ReadText(dir + "/vendor", &text))
            d.m_Vendor = Trim(text);
        if (sys->ReadText(dir + "/model", &text))
            d.m_Model = Trim(text);
        if (sys->ReadText(dir + "/rev", &text))
            d.m_Revision = Trim(text);
        if (sys->ReadText(dir + "/scsi_level", &text)) {
            const int level = std::atoi(Trim(text).c_str());
            d.m_AnsiVersion = static_cast<uint8_t>(level > 1 ? std::min(level - 1, 7) : 0);
        }
        std::string devicePath;
        sys->ReadLink(kSgClass + name, &devicePath);
        std::string procName;
        sys->ReadText("/sys/class/scsi_host/host" + std::to_string(d.m_Host) + "/proc_name", &procName);
        d.m_Transport = TransportOf(devicePath, Trim(procName));
        std::vector<std::string> blocks = sys->ListDir(dir + "/block");
        std::sort(blocks.begin(), blocks.end());
        for (const std::string& b : blocks)
            if (Number(b, "sr") >= 0) {
                d.m_Sr = b;
                break;
            }
        const std::string sgNode = "/dev/" + d.m_Sg;
        int fd = sys->Open(sgNode, O_RDWR | O_NONBLOCK);
        int err = fd < 0 ? -fd : 0;
        d.m_Node = sgNode;
        if (fd < 0 && !d.m_Sr.empty()) {
            // SG_IO on a block node passes MODE SELECT and SET CD SPEED only
            // when it is open for writing; read-only still reads audio.
            const std::string srNode = "/dev/" + d.m_Sr;
            int srFd = sys->Open(srNode, O_RDWR | O_NONBLOCK);
            if (srFd < 0)
                srFd = sys->Open(srNode, O_RDONLY | O_NONBLOCK);
            if (srFd >= 0) {
                fd = srFd;
                d.m_Node = "/dev/" + d.m_Sr;
            }
        }
        if (fd < 0) {
            if (err == EACCES || err == EPERM)
                d.m_Problem = "no permission for " + sgNode + ": add the user to the group " + sys->GroupOf(sgNode);
            else
                d.m_Problem = "cannot open " + sgNode + ": " + std::strerror(err);
        }
        d.m_Fd = fd;
        hosts[d.m_Host].push_back(d);
    }
    std::vector<AdapterPtr> adapters;
    for (auto& [host, devices] : hosts) {
        std::string identifier;
        std::string text;
        if (sys->ReadText("/sys/class/scsi_host/host" + std::to_string(host) + "/proc_name", &text))
            identifier = Trim(text);
        if (identifier.empty())
            identifier = "host" + std::to_string(host);
        for (const CSgDevice& d : devices)
            if (!d.m_Problem.empty()) {
                identifier = "NO ACCESS " + d.m_Sg;
                break;
            }
        std::sort(devices.begin(), devices.end(), [](const CSgDevice& a, const CSgDevice& b) {
            return a.m_Target != b.m_Target ? a.m_Target < b.m_Target : a.m_Lun < b.m_Lun;
        });
        auto adapter = std::make_shared<CSgAdapter>(sys, identifier, std::move(devices));
        for (const CSgDevice& d : adapter->Devices())
            if (!d.m_Problem.empty())
                AddMessage(d.m_Problem, adapter, d.m_Target, d.m_Lun);
        adapters.push_back(adapter);
    }
    return adapters;
}

} // namespace aspi
