#include "FakeAspi.h"

#include <algorithm>
#include <cstring>

#include "platform/Event.h"
#include "scsi/AspiBinding.h"

FakeAspi* FakeAspi::s_current = nullptr;

FakeAspi::FakeAspi() : m_previous(g_SendASPI32Command)
{
    s_current = this;
    g_SendASPI32Command = &FakeAspi::Entry;
}

FakeAspi::~FakeAspi()
{
    g_SendASPI32Command = m_previous;
    s_current = nullptr;
}

uint32_t FakeAspi::Entry(void* srb) { return s_current->Handle(srb); }

FakeAnswer FakeAspi::Check(uint8_t key, uint8_t asc, uint8_t ascq)
{
    FakeAnswer a;
    a.status = SS_ERR;
    a.targStat = STATUS_CHKCOND;
    a.sense.assign(18, 0);
    a.sense[0] = 0x70;
    a.sense[2] = key;
    a.sense[7] = 10;
    a.sense[12] = asc;
    a.sense[13] = ascq;
    return a;
}

std::vector<FakeRequest> FakeAspi::Commands() const
{
    std::vector<FakeRequest> out;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(out),
                 [](const FakeRequest& r) { return r.cmd != SC_ABORT_SRB; });
    return out;
}

std::vector<int> FakeAspi::Opcodes() const
{
    std::vector<int> out;
    for (const FakeRequest& r : Commands())
        out.push_back(r.cmd == SC_RESET_DEV ? 0x100 : (r.cdb.empty() ? -1 : r.cdb[0]));
    return out;
}

uint32_t FakeAspi::Handle(void* srb)
{
    FakeRequest req;
    req.cmd = static_cast<uint8_t*>(srb)[0];
    if (req.cmd == SC_ABORT_SRB) {
        auto* abort = static_cast<SRB_Abort*>(srb);
        req.haId = abort->SRB_HaId;
        req.toAbort = abort->SRB_ToAbort;
        requests.push_back(req);
        abort->SRB_Status = SS_COMP;
        return SS_COMP;
    }
    platform::Event* event = nullptr;
    SRB_ExecSCSICmd* exec = nullptr;
    SRB_BusDeviceReset* reset = nullptr;
    req.block = srb;
    if (req.cmd == SC_EXEC_SCSI_CMD) {
        exec = static_cast<SRB_ExecSCSICmd*>(srb);
        req.haId = exec->SRB_HaId;
        req.flags = exec->SRB_Flags;
        req.target = exec->SRB_Target;
        req.lun = exec->SRB_Lun;
        req.senseLen = exec->SRB_SenseLen;
        req.cdb.assign(exec->CDBByte, exec->CDBByte + std::min<int>(exec->SRB_CDBLen, 16));
        req.bufLen = exec->SRB_BufLen;
        req.hasBuffer = exec->SRB_BufPointer != nullptr;
        if ((exec->SRB_Flags & SRB_DIR_OUT) && exec->SRB_BufPointer)
            req.dataOut.assign(exec->SRB_BufPointer, exec->SRB_BufPointer + exec->SRB_BufLen);
        event = static_cast<platform::Event*>(exec->SRB_PostProc);
    } else if (req.cmd == SC_RESET_DEV) {
        reset = static_cast<SRB_BusDeviceReset*>(srb);
        req.haId = reset->SRB_HaId;
        req.flags = reset->SRB_Flags;
        req.target = reset->SRB_Target;
        req.lun = reset->SRB_Lun;
        event = static_cast<platform::Event*>(reset->SRB_PostProc);
    }
    req.hasEvent = event != nullptr;
    requests.push_back(req);

    FakeAnswer answer;
    if (responder) {
        answer = responder(req);
    } else if (!script.empty()) {
        answer = script.front();
        script.pop_front();
    }
    if (answer.completion == Completion::Never)
        return SS_PENDING;

    if (exec) {
        if (exec->SRB_BufPointer && (exec->SRB_Flags & SRB_DIR_IN) && !answer.data.empty())
            std::memcpy(exec->SRB_BufPointer, answer.data.data(), std::min<size_t>(answer.data.size(), exec->SRB_BufLen));
        if (!answer.sense.empty())
            std::memcpy(exec->SenseArea, answer.sense.data(), std::min<size_t>(answer.sense.size(), sizeof exec->SenseArea));
        exec->SRB_TargStat = answer.targStat;
        exec->SRB_Status = answer.status;
    } else if (reset) {
        reset->SRB_Status = answer.status;
    }
    if (answer.completion == Completion::Signalled) {
        if (event)
            event->Set();
        return SS_PENDING;
    }
    return answer.status;
}
