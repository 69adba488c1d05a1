// A caller that polls SRB_Status may free its block the moment it reads a
// final status: the layer must have read everything it needs by then. A
// request the drive answers at once is done on the caller's thread; one that
// takes time goes to the worker, and requests still complete in order.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "AspiTestUtil.h"
#include "aspi/Layer.h"
#include "aspi/virtual/DiscImage.h"

namespace {

// An event the poisoned block points at: it must never be signalled.
class CCountingEvent : public platform::Event {
public:
    void Set() override
    {
        ++m_sets;
        platform::Event::Set();
    }
    std::atomic<int> m_sets{0};
};

class CompletionOrder : public CVirtualDriveFixture {
protected:
    void SetUp() override { Use(aspi::MakeDemoDisc()); }
    void TearDown() override
    {
        aspi::SetStatusStoredHook(nullptr);
        CVirtualDriveFixture::TearDown();
    }
    // From the final status on, the block holds what a freed and reused block might.
    void PoisonAfterStatus(void* block, size_t size, size_t flagsAt, size_t postProcAt)
    {
        aspi::SetStatusStoredHook([=, this](void* srb) {
            if (srb != block)
                return;
            auto* bytes = static_cast<uint8_t*>(block);
            const uint8_t status = bytes[1];
            std::memset(bytes, 0xFF, size);
            bytes[1] = status;
            bytes[flagsAt] = 0xFF;   // SRB_EVENT_NOTIFY and more
            void* poison = &m_poison;
            std::memcpy(bytes + postProcAt, &poison, sizeof poison);
        });
    }
    CCountingEvent m_poison;
};

TEST_F(CompletionOrder, RequestReadsNothingFromTheBlockAfterItsStatus)
{
    for (const uint8_t opcode : {uint8_t(0x00), uint8_t(0x43)}) {   // TEST UNIT READY, READ TOC
        m_r.Prepare({opcode, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, opcode ? 804 : 0);
        m_r.m_Srb.SRB_CDBLen = opcode ? 10 : 6;
        PoisonAfterStatus(&m_r.m_Srb, sizeof m_r.m_Srb, offsetof(SRB_ExecSCSICmd, SRB_Flags),
                          offsetof(SRB_ExecSCSICmd, SRB_PostProc));
        ASSERT_EQ(m_r.Send(), SS_PENDING);
        EXPECT_EQ(m_r.m_Event->Wait(2000), platform::WAIT_OBJECT_0) << int(opcode) << ": the caller's own event";
        EXPECT_EQ(m_r.m_Srb.SRB_Status, SS_COMP);
        EXPECT_EQ(m_poison.m_sets, 0) << int(opcode) << ": nothing is read from the block after its status";
    }
}

TEST_F(CompletionOrder, ResetReadsNothingFromTheBlockAfterItsStatus)
{
    SRB_BusDeviceReset reset {};
    reset.SRB_Cmd = SC_RESET_DEV;
    reset.SRB_Flags = SRB_EVENT_NOTIFY;
    auto event = platform::CreateEvent();
    reset.SRB_PostProc = event.get();
    PoisonAfterStatus(&reset, sizeof reset, offsetof(SRB_BusDeviceReset, SRB_Flags),
                      offsetof(SRB_BusDeviceReset, SRB_PostProc));
    ASSERT_EQ(aspi::SendCommand(&reset), SS_PENDING);
    EXPECT_EQ(event->Wait(2000), platform::WAIT_OBJECT_0);
    EXPECT_EQ(reset.SRB_Status, SS_COMP);
    EXPECT_EQ(m_poison.m_sets, 0);
}

// Which block got its final status, on which thread, in that order.
struct CStatusLog {
    CStatusLog()
    {
        aspi::SetStatusStoredHook([this](void* srb) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_blocks.push_back(srb);
            m_threads.push_back(std::this_thread::get_id());
        });
    }
    ~CStatusLog() { aspi::SetStatusStoredHook(nullptr); }
    std::mutex m_mutex;
    std::vector<void*> m_blocks;
    std::vector<std::thread::id> m_threads;
};

TEST_F(CompletionOrder, ImmediateAnswersCompleteBeforeTheSendReturns)
{
    Use(aspi::MakeGeneratedDisc(2, 300));
    const struct {
        const char* name;
        std::vector<uint8_t> cdb;
        uint32_t length;
        uint8_t status;
    } cases[] = {
        {"TEST UNIT READY", {0, 0, 0, 0, 0, 0}, 0, SS_COMP},
        {"READ TOC", {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0}, 804, SS_COMP},
        {"READ CD of 27 blocks", {0xBE, 0, 0, 0, 0, 0, 0, 0, 27, 0x10, 0, 0}, 27 * 2352, SS_COMP},
        {"READ CD past the lead-out", {0xBE, 0, 0, 0, 0x10, 0, 0, 0, 1, 0x10, 0, 0}, 2352, SS_ERR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStatusLog log;
        m_r.Prepare({}, c.length);
        m_r.m_Srb.SRB_CDBLen = uint8_t(c.cdb.size());
        std::copy(c.cdb.begin(), c.cdb.end(), m_r.m_Srb.CDBByte);
        ASSERT_EQ(m_r.Send(), SS_PENDING);   // the wait path stays the one a slow drive takes
        EXPECT_EQ(m_r.m_Srb.SRB_Status, c.status);
        EXPECT_TRUE(m_r.m_Event->IsSet());
        ASSERT_EQ(log.m_threads.size(), 1u);
        EXPECT_EQ(log.m_threads[0], std::this_thread::get_id());
        if (c.length > 0) {
            EXPECT_EQ(m_r.Data(4) != std::vector<uint8_t>(4, 0xEE), c.status == SS_COMP) << "the data, when there is any";
        }
    }
}

TEST_F(CompletionOrder, ARequestBehindASlowOneWaitsForIt)
{
    aspi::CFaults slow;
    slow.m_SpeedLimit = 1;   // 75 blocks per second: 15 blocks take 200 ms
    Use(aspi::MakeGeneratedDisc(2, 300), aspi::CPersonality(), slow);
    CStatusLog log;
    CRequest read;
    read.Prepare({0xBE, 0, 0, 0, 0, 0, 0, 0, 15, 0x10, 0, 0}, 15 * 2352);
    ASSERT_EQ(read.Send(), SS_PENDING);
    m_r.Prepare({0, 0, 0, 0, 0, 0}, 0);
    ASSERT_EQ(m_r.Send(), SS_PENDING);
    // The worker may store the status any moment now: read it as the program polls it.
    EXPECT_EQ(__atomic_load_n(&m_r.m_Srb.SRB_Status, __ATOMIC_ACQUIRE), SS_PENDING)
        << "not answered before the read it follows";
    EXPECT_EQ(m_r.Wait(), SS_COMP);
    EXPECT_EQ(read.Wait(0), SS_COMP);
    ASSERT_EQ(log.m_blocks.size(), 2u);
    EXPECT_EQ(log.m_blocks[0], &read.m_Srb);
    EXPECT_EQ(log.m_blocks[1], &m_r.m_Srb);
    EXPECT_NE(log.m_threads[0], std::this_thread::get_id()) << "the worker waited out the drive";
}

} // namespace
