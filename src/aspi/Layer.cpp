#include "aspi/Layer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/Event.h"

namespace aspi {

CResult CheckCondition(uint8_t key, uint8_t asc, uint8_t ascq, int64_t info)
{
    CResult r;
    r.m_Status = SS_ERR;
    r.m_TargStat = STATUS_CHKCOND;
    r.m_Sense.assign(18, 0);
    r.m_Sense[0] = 0x70;
    r.m_Sense[2] = key;
    r.m_Sense[7] = 10;
    r.m_Sense[12] = asc;
    r.m_Sense[13] = ascq;
    if (info >= 0) {
        r.m_Sense[0] |= 0x80;
        for (int i = 0; i < 4; ++i)
            r.m_Sense[3 + i] = static_cast<uint8_t>(info >> (24 - 8 * i));
    }
    return r;
}

namespace {
void Signal(uint8_t flags, void* postProc)
{
    if ((flags & SRB_EVENT_NOTIFY) && postProc)
        static_cast<platform::Event*>(postProc)->Set();
}
}

void WriteResult(SRB_ExecSCSICmd* srb, const CResult& result)
{
    const bool dataIn = (srb->SRB_Flags & SRB_DIR_IN) || !(srb->SRB_Flags & SRB_DIR_OUT);
    if (dataIn && srb->SRB_BufPointer && !result.m_Data.empty()) {
        const size_t n = std::min<size_t>(result.m_Data.size(), srb->SRB_BufLen);
        std::memcpy(srb->SRB_BufPointer, result.m_Data.data(), n);
    }
    if (!result.m_Sense.empty()) {
        const size_t n = std::min<size_t>({result.m_Sense.size(), srb->SRB_SenseLen, sizeof srb->SenseArea});
        std::memcpy(srb->SenseArea, result.m_Sense.data(), n);
    }
    srb->SRB_HaStat = result.m_HaStat;
    srb->SRB_TargStat = result.m_TargStat;
    __atomic_store_n(&srb->SRB_Status, result.m_Status, __ATOMIC_RELEASE);
    Signal(srb->SRB_Flags, srb->SRB_PostProc);
}

void FinishReset(SRB_BusDeviceReset* srb, uint8_t status)
{
    __atomic_store_n(&srb->SRB_Status, status, __ATOMIC_RELEASE);
    Signal(srb->SRB_Flags, srb->SRB_PostProc);
}

// ---- pending requests ----

namespace {
std::mutex g_pendingMutex;
std::map<void*, uint64_t> g_pending;
uint64_t g_nextTicket = 1;
}

CPendingRequests& CPendingRequests::Instance()
{
    static CPendingRequests instance;
    return instance;
}

uint64_t CPendingRequests::Register(void* srb)
{
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    const uint64_t ticket = g_nextTicket++;
    g_pending[srb] = ticket;
    return ticket;
}

bool CPendingRequests::Complete(uint64_t ticket, const std::function<void()>& write)
{
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    auto it = std::find_if(g_pending.begin(), g_pending.end(), [ticket](const auto& p) { return p.second == ticket; });
    if (it == g_pending.end())
        return false;
    g_pending.erase(it);
    write();
    return true;
}

void CPendingRequests::Abort(void* srb)
{
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    g_pending.erase(srb);
}

bool CPendingRequests::IsPending(void* srb)
{
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    return g_pending.count(srb) != 0;
}

// ---- configuration ----

namespace {
std::mutex g_configMutex;
bool g_configured = false;
std::vector<AdapterPtr> g_adapters;

std::mutex g_messageMutex;
std::vector<std::string> g_messages;
}

void InstallAdapters(std::vector<AdapterPtr> adapters)
{
    std::vector<AdapterPtr> old;
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        old.swap(g_adapters);
        g_adapters = std::move(adapters);
        g_configured = true;
    }
    // old adapters (and their worker threads) end here, outside the lock
}

void ResetConfiguration()
{
    std::vector<AdapterPtr> old;
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        old.swap(g_adapters);
        g_configured = false;
    }
}

std::vector<AdapterPtr> CurrentAdapters()
{
    std::lock_guard<std::mutex> lock(g_configMutex);
    if (!g_configured) {
        g_adapters = BuildDefaultAdapters();
        g_configured = true;
    }
    return g_adapters;
}

void AddMessage(const std::string& text)
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    if (std::find(g_messages.begin(), g_messages.end(), text) != g_messages.end())
        return;
    g_messages.push_back(text);
    std::fprintf(stderr, "libwnaspi32: %s\n", text.c_str());
}

std::vector<std::string> Messages()
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    return g_messages;
}

void ClearMessages()
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    g_messages.clear();
}

} // namespace aspi
