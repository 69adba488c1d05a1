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

std::mutex g_hookMutex;
std::function<void(void*)> g_statusStoredHook;

// The last write into a finished block.
void StoreStatus(void* srb, uint8_t* field, uint8_t status)
{
    __atomic_store_n(field, status, __ATOMIC_RELEASE);
    std::function<void(void*)> hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_statusStoredHook;
    }
    if (hook)
        hook(srb);
}
}

void SetStatusStoredHook(std::function<void(void* srb)> hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_statusStoredHook = std::move(hook);
}

void WriteResult(SRB_ExecSCSICmd* srb, const CResult& result, bool signal)
{
    const uint8_t flags = srb->SRB_Flags;
    void* const postProc = srb->SRB_PostProc;
    const bool dataIn = (flags & SRB_DIR_IN) || !(flags & SRB_DIR_OUT);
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
    StoreStatus(srb, &srb->SRB_Status, result.m_Status);
    if (signal)
        Signal(flags, postProc);
}

void FinishReset(SRB_BusDeviceReset* srb, uint8_t status)
{
    const uint8_t flags = srb->SRB_Flags;
    void* const postProc = srb->SRB_PostProc;
    StoreStatus(srb, &srb->SRB_Status, status);
    Signal(flags, postProc);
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

bool CPendingRequests::IsLive(uint64_t ticket)
{
    std::lock_guard<std::mutex> lock(g_pendingMutex);
    return std::any_of(g_pending.begin(), g_pending.end(), [ticket](const auto& p) { return p.second == ticket; });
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

struct CMessage {
    std::string m_Text;
    std::weak_ptr<CHostAdapter> m_Adapter;   // empty: no adapter in particular
    int m_Target = -1, m_Lun = -1;
};
std::mutex g_messageMutex;
std::vector<CMessage> g_messages;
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

void AddMessage(const std::string& text) { AddMessage(text, nullptr, -1, -1); }

void AddMessage(const std::string& text, const AdapterPtr& adapter, int target, int lun)
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    for (CMessage& m : g_messages)
        if (m.m_Text == text) {
            // the same entry found again by a later configuration
            m.m_Adapter = adapter;
            m.m_Target = target;
            m.m_Lun = lun;
            return;
        }
    g_messages.push_back({text, adapter, target, lun});
    std::fprintf(stderr, "libwnaspi32: %s\n", text.c_str());
}

std::vector<std::string> Messages()
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    std::vector<std::string> texts;
    for (const CMessage& m : g_messages)
        texts.push_back(m.m_Text);
    return texts;
}

bool MessageAt(size_t index, std::string* text, uint8_t* ha, uint8_t* target, uint8_t* lun)
{
    const std::vector<AdapterPtr> adapters = CurrentAdapters();
    std::lock_guard<std::mutex> lock(g_messageMutex);
    if (index >= g_messages.size())
        return false;
    const CMessage& m = g_messages[index];
    *text = m.m_Text;
    *ha = *target = *lun = 0xFF;
    const AdapterPtr adapter = m.m_Adapter.lock();
    for (size_t i = 0; adapter && i < adapters.size() && i < 0xFF; ++i)
        if (adapters[i] == adapter) {
            *ha = static_cast<uint8_t>(i);
            if (m.m_Target >= 0 && m.m_Target < 0xFF && m.m_Lun >= 0 && m.m_Lun < 0xFF) {
                *target = static_cast<uint8_t>(m.m_Target);
                *lun = static_cast<uint8_t>(m.m_Lun);
            }
        }
    return true;
}

uint32_t GetMessage(uint32_t index, uint8_t* ha, uint8_t* target, uint8_t* lun, char* buf, uint32_t size)
{
    std::string text;
    uint8_t a = 0xFF, t = 0xFF, l = 0xFF;
    if (!MessageAt(index, &text, &a, &t, &l))
        text.clear();
    if (ha)
        *ha = a;
    if (target)
        *target = t;
    if (lun)
        *lun = l;
    if (buf && size > 0) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buf, text.data(), n);
        buf[n] = '\0';
    }
    return static_cast<uint32_t>(text.size());
}

void ClearMessages()
{
    std::lock_guard<std::mutex> lock(g_messageMutex);
    g_messages.clear();
}

} // namespace aspi
