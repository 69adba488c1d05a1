// The SG_IO backend against a fake device tree and fake ioctl answers.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <scsi/sg.h>

#include "AspiTestUtil.h"
#include "aspi/Layer.h"
#include "aspi/linux/SgAdapter.h"
#include "common/FakeSgSystem.h"

namespace {

struct CHungIoctl;

class LinuxBackend : public ::testing::Test {
protected:
    // A READ CD of one block to sg1 that the kernel holds until the test lets it go.
    std::shared_ptr<CHungIoctl> SendReadCdTheKernelHolds();
    void Install()
    {
        m_host = std::make_unique<aspi::CVirtualHost>();
        m_host->AddLinuxAdapters(m_sys);
        m_config = std::make_unique<aspi::CScopedConfiguration>(*m_host);
    }
    void TearDown() override
    {
        m_config.reset();
        aspi::ClearMessages();
    }
    // A manual clock for the rest of the test; it outlives the layer's
    // threads, which may still be inside one of its waits when the test ends.
    platform::ManualClock& UseManualClock()
    {
        m_clock.emplace();
        m_scopedClock.emplace(*m_clock);
        return *m_clock;
    }
    std::string Identifier(uint8_t ha)
    {
        SRB_HAInquiry inq {};
        inq.SRB_HaId = ha;
        EXPECT_EQ(aspi::SendCommand(&inq), SS_COMP);
        return std::string(reinterpret_cast<char*>(inq.HA_Identifier), 16);
    }
    uint8_t DeviceType(uint8_t ha, uint8_t target, uint8_t lun)
    {
        SRB_GDEVBlock g {};
        g.SRB_Cmd = SC_GET_DEV_TYPE;
        g.SRB_HaId = ha;
        g.SRB_Target = target;
        g.SRB_Lun = lun;
        const uint32_t status = aspi::SendCommand(&g);
        return status == SS_COMP ? g.SRB_DeviceType : static_cast<uint8_t>(0xF0 | status);
    }

    std::optional<platform::ManualClock> m_clock;   // first: gone after everything below
    std::optional<platform::ScopedClock> m_scopedClock;
    std::shared_ptr<CFakeSystem> m_sys = std::make_shared<CFakeSystem>();
    std::unique_ptr<aspi::CVirtualHost> m_host;
    std::unique_ptr<aspi::CScopedConfiguration> m_config;
    CRequest m_r;
};

TEST_F(LinuxBackend, AdaptersInHostOrderWithTargetsAndLunsFromSysfs)
{
    m_sys->AddDevice("sg0", "3:0:0:0", 5, "sr1");
    m_sys->AddDevice("sg1", "1:0:3:0", 5, "sr0");
    m_sys->AddDevice("sg2", "1:0:0:0", 0);          // a disk: not listed
    m_sys->AddDevice("sg10", "1:0:4:1", 5);
    m_sys->SetHostName(1, "ahci");
    Install();
    ASSERT_EQ(aspi::GetSupportInfo(), 0x0103u) << "host 1, host 3, then VIRTUAL";
    EXPECT_EQ(Identifier(0), "ahci            ");
    EXPECT_EQ(Identifier(1), "host3           ");
    EXPECT_EQ(Identifier(2), "VIRTUAL         ");
    EXPECT_EQ(DeviceType(0, 3, 0), DTYPE_CDROM);
    EXPECT_EQ(DeviceType(0, 4, 1), DTYPE_CDROM);
    EXPECT_EQ(DeviceType(0, 0, 0), 0xF0 | SS_NO_DEVICE);
    EXPECT_EQ(DeviceType(1, 0, 0), DTYPE_CDROM);
    EXPECT_EQ(m_sys->m_openFlags["/dev/sg1"], O_RDWR | O_NONBLOCK);
    // requests for host 1 target 3 go to sg1's node
    ASSERT_EQ(m_r.Run({0, 0, 0, 0, 0, 0}, 0, 0x48, 3, 0), SS_COMP);
    EXPECT_EQ(m_sys->m_lastFd, m_sys->m_opens["/dev/sg1"]);
    m_config.reset();
    m_host.reset();
    EXPECT_EQ(m_sys->m_closed.size(), 3u) << "nodes are closed with the configuration";
}

TEST_F(LinuxBackend, SgIoHeaderForEachDataDirection)
{
    m_sys->AddDevice("sg1", "0:0:0:0", 5, "sr0");
    Install();
    struct Case {
        const char* m_Name;
        Bytes m_Cdb;
        uint32_t m_Len;
        uint8_t m_Flags;
        int m_Direction;
    } cases[] = {
        {"INQUIRY, data in", {0x12, 0, 0, 0, 56, 0}, 56, 0x48, SG_DXFER_FROM_DEV},
        {"MODE SELECT, data out", {0x15, 0, 0, 0, 12, 0}, 12, 0x50, SG_DXFER_TO_DEV},
        {"TEST UNIT READY, no data", {0, 0, 0, 0, 0, 0}, 0, 0x48, SG_DXFER_NONE},
        {"READ CD, data in", {0xBE, 0, 0, 0, 0, 150, 0, 0, 27, 0x10, 0, 0}, 63504, 0x48, SG_DXFER_FROM_DEV},
        {"MODE SELECT(10), no direction flag", {0x55, 0, 0, 0, 0, 0, 0, 0, 16, 0}, 16, 0x40, SG_DXFER_TO_DEV},
    };
    // the drive sends 0x5A for all but the last 4 bytes of a read
    m_sys->m_answer = [](sg_io_hdr_t* h) {
        if (h->dxfer_direction == SG_DXFER_FROM_DEV) {
            std::memset(h->dxferp, 0x5A, h->dxfer_len - 4);
            h->resid = 4;
        }
        return 0;
    };
    for (const Case& c : cases) {
        m_r.Prepare({}, c.m_Len, c.m_Flags);
        for (size_t i = 0; i < m_r.m_Buf.size(); ++i)
            m_r.m_Buf[i] = static_cast<uint8_t>(i);
        const Bytes sent = m_r.m_Buf;
        m_r.m_Srb.SRB_CDBLen = static_cast<uint8_t>(c.m_Cdb.size());
        std::copy(c.m_Cdb.begin(), c.m_Cdb.end(), m_r.m_Srb.CDBByte);
        EXPECT_EQ(m_r.Send(), SS_PENDING) << c.m_Name << ": the request runs on the layer's worker";
        ASSERT_EQ(m_r.m_Event->Wait(5000), platform::WAIT_OBJECT_0) << c.m_Name << ": the event is signalled";
        ASSERT_EQ(m_r.m_Srb.SRB_Status, SS_COMP) << c.m_Name;
        const sg_io_hdr_t& h = m_sys->m_last;
        EXPECT_EQ(h.interface_id, 'S') << c.m_Name;
        EXPECT_EQ(h.dxfer_direction, c.m_Direction) << c.m_Name;
        EXPECT_EQ(h.dxfer_len, c.m_Len) << c.m_Name;
        if (c.m_Len)
            EXPECT_NE(h.dxferp, static_cast<void*>(m_r.m_Buf.data())) << c.m_Name << ": the kernel gets the layer's buffer";
        else
            EXPECT_EQ(h.dxferp, nullptr) << c.m_Name;
        EXPECT_EQ(m_sys->m_lastCdb, c.m_Cdb) << c.m_Name;
        EXPECT_GE(h.mx_sb_len, SENSE_LEN) << c.m_Name;
        EXPECT_NE(h.sbp, nullptr) << c.m_Name;
        // the program waits 5000 ms for a request: the kernel must give up sooner
        EXPECT_GT(h.timeout, 0u) << c.m_Name;
        EXPECT_LT(h.timeout, 5000u) << c.m_Name;
        if (c.m_Direction == SG_DXFER_TO_DEV) {
            EXPECT_EQ(m_sys->m_lastOut, sent) << c.m_Name << ": the parameter list goes out as given";
            EXPECT_EQ(m_r.m_Buf, sent) << c.m_Name;
        } else if (c.m_Direction == SG_DXFER_FROM_DEV) {
            Bytes expected(c.m_Len - 4, 0x5A);
            expected.insert(expected.end(), sent.end() - 4, sent.end());
            EXPECT_EQ(m_r.m_Buf, expected) << c.m_Name << ": what was sent arrives, the residue stays";
        }
    }
}

TEST_F(LinuxBackend, CheckConditionGivesErrorWithSense)
{
    m_sys->AddDevice("sg1", "0:0:0:0", 5);
    m_sys->m_answer = [](sg_io_hdr_t* h) {
        const uint8_t sense[18] = {0x70, 0, 0x02, 0, 0, 0, 0, 10, 0, 0, 0, 0, 0x3A, 0x01, 0, 0, 0, 0};
        std::memcpy(h->sbp, sense, sizeof sense);
        h->sb_len_wr = sizeof sense;
        h->status = 0x02;
        h->masked_status = 0x01;
        h->driver_status = 0x08;   // DRIVER_SENSE
        return 0;
    };
    Install();
    EXPECT_EQ(m_r.Run({0, 0, 0, 0, 0, 0}, 0), SS_ERR);
    EXPECT_EQ(m_r.m_Srb.SRB_TargStat, STATUS_CHKCOND);
    EXPECT_EQ(m_r.Sense(), 0x023A01u);
    EXPECT_EQ(m_r.m_Srb.SenseArea[0], 0x70);
    EXPECT_EQ(m_r.m_Srb.SenseArea[18], 0) << "no more than the sense length";
}

TEST_F(LinuxBackend, KernelTimeOutEndsTheRequestWithAnError)
{
    m_sys->AddDevice("sg1", "0:0:0:0", 5);
    for (int kind = 0; kind < 3; ++kind) {
        m_sys->m_answer = [kind](sg_io_hdr_t* h) {
            if (kind == 0)
                h->host_status = 0x03;     // DID_TIME_OUT
            else if (kind == 1)
                h->driver_status = 0x06;   // DRIVER_TIMEOUT
            return kind == 2 ? -ETIMEDOUT : 0;
        };
        Install();
        m_r.Prepare({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, 2352);
        EXPECT_EQ(m_r.Send(), SS_PENDING) << kind;
        EXPECT_EQ(m_r.Wait(), SS_ERR) << kind << ": the program sees the failure, not a request it must abandon";
        EXPECT_EQ(m_r.m_Srb.SRB_HaStat, HASTAT_TIMEOUT) << kind;
        EXPECT_EQ(m_r.m_Buf, Bytes(2352, 0xEE)) << kind;
        m_config.reset();
    }
}

// SG_IO that does not return until the test lets it (or a bound passes).
struct CHungIoctl {
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_entered = false, m_released = false, m_returned = false;

    int Answer(sg_io_hdr_t* h)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_entered = true;
        m_cv.notify_all();
        m_cv.wait_for(lock, std::chrono::seconds(3), [this] { return m_released; });
        std::memset(h->dxferp, 0xAB, h->dxfer_len);
        m_returned = true;
        return 0;
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_released = true;
        m_cv.notify_all();
    }
    bool Returned()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_returned;
    }
};

std::shared_ptr<CHungIoctl> LinuxBackend::SendReadCdTheKernelHolds()
{
    m_sys->AddDevice("sg1", "0:0:0:0", 5);
    auto hung = std::make_shared<CHungIoctl>();
    m_sys->m_answer = [hung](sg_io_hdr_t* h) { return h->cmdp[0] == 0xBE ? hung->Answer(h) : 0; };
    Install();
    m_r.Prepare({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, 2352);
    EXPECT_EQ(m_r.Send(), SS_PENDING);
    return hung;
}

TEST_F(LinuxBackend, HungDriveGivesControlBackAndAbortLeavesTheBufferAlone)
{
    auto hung = SendReadCdTheKernelHolds();
    EXPECT_FALSE(hung->Returned()) << "the caller has control back while SG_IO still hangs";
    EXPECT_EQ(m_r.m_Event->Wait(20), platform::WAIT_TIMEOUT);
    EXPECT_EQ(m_r.m_Srb.SRB_Status, SS_PENDING);

    // the caller stops waiting and aborts, then the drive answers after all
    SRB_Abort abort {};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_ToAbort = &m_r.m_Srb;
    EXPECT_EQ(aspi::SendCommand(&abort), SS_COMP);
    hung->Release();
    CRequest next;   // requests of one adapter run in order: this one ends after the hung one
    EXPECT_EQ(next.Run({0, 0, 0, 0, 0, 0}, 0), SS_COMP);
    EXPECT_TRUE(hung->Returned());
    EXPECT_EQ(m_r.m_Buf, Bytes(2352, 0xEE)) << "nothing reaches the buffer of an aborted request";
    EXPECT_EQ(m_r.m_Srb.SRB_Status, SS_PENDING);
    EXPECT_FALSE(m_r.m_Event->IsSet());
}

TEST_F(LinuxBackend, UnreadableNodeIsListedWithAHint)
{
    m_sys->AddDevice("sg1", "0:0:0:0", 5, "sr0", "HL-DT-ST", "DVDRAM GH24NSB0");
    m_sys->m_opens["/dev/sg1"] = -EACCES;
    m_sys->m_opens["/dev/sr0"] = -EACCES;
    Install();
    const std::vector<std::string> messages = aspi::Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "no permission for /dev/sg1: add the user to the group cdrom");
    uint8_t ha = 9, target = 9, lun = 9;
    EXPECT_EQ(aspi::GetMessage(0, &ha, &target, &lun, nullptr, 0), messages[0].size());
    EXPECT_EQ(ha, 0) << "the message is about this drive";
    EXPECT_EQ(target, 0);
    EXPECT_EQ(lun, 0);
    EXPECT_EQ(Identifier(0), "NO ACCESS sg1   ");
    EXPECT_EQ(DeviceType(0, 0, 0), DTYPE_CDROM);
    // INQUIRY comes from sysfs, so the drive shows its name; other requests fail
    ASSERT_EQ(m_r.Run({0x12, 0, 0, 0, 56, 0}, 56), SS_COMP);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&m_r.m_Buf[8]), 28), "HL-DT-STDVDRAM GH24NSB0 1.01");
    EXPECT_EQ(m_r.m_Buf[2], 5) << "scsi_level 6 is SPC-3";
    EXPECT_EQ(m_r.Run({0, 0, 0, 0, 0, 0}, 0), SS_ERR);
    EXPECT_EQ(m_sys->m_lastFd, -1) << "nothing was sent";
}

TEST_F(LinuxBackend, DeviceResetGoesToTheTarget)
{
    m_sys->AddDevice("sg1", "0:0:1:1", 5);   // LUN 1; the reset block names no LUN
    Install();
    SRB_BusDeviceReset reset {};
    reset.SRB_Cmd = SC_RESET_DEV;
    reset.SRB_Flags = 0x48;
    reset.SRB_Target = 1;
    EXPECT_EQ(aspi::SendCommand(&reset), SS_COMP);
    EXPECT_EQ(m_sys->m_resetFd, m_sys->m_opens["/dev/sg1"]);
    reset.SRB_Target = 2;
    EXPECT_EQ(aspi::SendCommand(&reset), SS_NO_DEVICE);
}

TEST_F(LinuxBackend, DeviceNodeOfEachDrive)
{
    m_sys->AddDevice("sg1", "0:0:0:0", 5, "sr0");
    m_sys->AddDevice("sg2", "0:0:1:0", 5, "sr1");
    m_sys->AddDevice("sg3", "0:0:2:0", 5);
    m_sys->m_opens["/dev/sg2"] = -EACCES;   // only sr1 opens
    m_sys->m_opens["/dev/sg3"] = -EACCES;   // nothing opens: the node is still named
    m_host = std::make_unique<aspi::CVirtualHost>();
    m_host->AddLinuxAdapters(m_sys);
    m_host->AddDrive(aspi::MakeDemoDisc());
    m_config = std::make_unique<aspi::CScopedConfiguration>(*m_host);
    const struct {
        uint8_t ha, target;
        std::string node;
    } cases[] = {
        {0, 0, "/dev/sg1"}, {0, 1, "/dev/sr1"}, {0, 2, "/dev/sg3"},
        {0, 3, ""},          // no device there
        {1, 0, ""},          // the virtual drive
        {7, 0, ""},          // no such adapter
    };
    for (const auto& c : cases) {
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        EXPECT_EQ(aspi::GetDeviceNode(c.ha, c.target, 0, buf, sizeof buf), c.node.size()) << c.node;
        EXPECT_EQ(std::string(buf), c.node);
    }
    // a buffer too small gets a cut, terminated node and the full length
    char small[5];
    EXPECT_EQ(aspi::GetDeviceNode(0, 0, 0, small, sizeof small), 8u);
    EXPECT_STREQ(small, "/dev");
    EXPECT_EQ(aspi::GetDeviceNode(0, 0, 0, nullptr, 0), 8u);
}

TEST_F(LinuxBackend, FallsBackToTheSrNode)
{
    // SG_IO on a block node lets MODE SELECT and SET CD SPEED through only
    // when it is open for writing, so sr is opened read-write where it may be.
    for (bool writable : {true, false}) {
        m_sys = std::make_shared<CFakeSystem>();
        m_sys->AddDevice("sg1", "0:0:0:0", 5, "sr0");
        m_sys->m_opens["/dev/sg1"] = -EACCES;
        if (!writable)
            m_sys->m_readOnly.insert("/dev/sr0");
        Install();
        EXPECT_TRUE(aspi::Messages().empty()) << writable;
        ASSERT_EQ(m_r.Run({0, 0, 0, 0, 0, 0}, 0), SS_COMP) << writable;
        EXPECT_EQ(m_sys->m_lastFd, m_sys->m_opens["/dev/sr0"]) << writable;
        EXPECT_EQ(m_sys->m_openFlags["/dev/sr0"], (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK) << writable;
        m_config.reset();
    }
}

} // namespace

namespace {

TEST_F(LinuxBackend, AtapiDrivesAnswerWithTheirOwnAnsiVersion)
{
    // The ATA layer answers an ATAPI drive's INQUIRY with version 5 (and so
    // does sysfs' scsi_level); the drive itself said 0.
    const struct {
        const char* m_Name;
        std::string m_Path;
        std::string m_HostDriver;
        uint8_t m_Version;
    } cases[] = {
        {"AHCI", "../../devices/pci0000:00/0000:00:1f.2/ata3/host2/target2:0:0/2:0:0:0", "ahci", 0},
        {"legacy IDE, host driver only", "../../devices/platform/host0/target0:0:0/0:0:0:0", "ata_piix", 0},
        {"USB", "../../devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0", "usb-storage", 0},
        {"UAS", "../../devices/platform/host7/target7:0:0/7:0:0:0", "uas", 0},
        {"virtio-scsi", "../../devices/pci0000:00/0000:00:04.0/virtio1/host0/target0:0:0/0:0:0:0", "virtio_scsi", 5},
        {"a SCSI host named like ATA in a folder", "../../devices/pci0000:00/data3x/host1/target1:0:0/1:0:0:0", "sym53c8xx", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Name);
        for (bool openable : {true, false}) {
            m_sys = std::make_shared<CFakeSystem>();
            m_sys->AddDevice("sg1", "0:0:0:0", 5, "sr0");
            m_sys->SetDevicePath("sg1", c.m_Path);
            m_sys->SetHostName(0, c.m_HostDriver);
            if (!openable)
                m_sys->m_opens["/dev/sg1"] = m_sys->m_opens["/dev/sr0"] = -EACCES;
            m_sys->m_answer = [](sg_io_hdr_t* h) {
                Bytes inquiry(36, ' ');
                inquiry[0] = 5;
                inquiry[2] = (h->cmdp[1] & 1) ? 0x80 : 0x05;   // VPD page 80h when EVPD
                inquiry[3] = 0x32;
                CFakeSgDrive::Put(h, inquiry);
                return 0;
            };
            Install();
            CRequest r;   // its own event: an answer from sysfs leaves the event set
            ASSERT_EQ(r.Run({0x12, 0, 0, 0, 36, 0}, 36), SS_COMP) << openable;
            EXPECT_EQ(r.m_Buf[2], c.m_Version) << openable;
            if (openable) {
                EXPECT_EQ(r.m_Buf[3], 0x32) << "nothing else changes";
                ASSERT_EQ(r.Run({0x12, 1, 0x80, 0, 36, 0}, 36), SS_COMP);
                EXPECT_EQ(r.m_Buf[2], 0x80) << "a VPD page is passed as it is";
            }
            m_config.reset();
            aspi::ClearMessages();
        }
    }
}

TEST_F(LinuxBackend, KernelHostErrorsBecomeHostStatusWithTheKernelsCause)
{
    m_sys->AddDevice("sg1", "0:0:0:0", 5);
    const struct {
        int m_Rc;
        uint16_t m_HostByte;
        uint8_t m_HaStat;
        const char* m_Cause;
    } cases[] = {
        {0, 0x01, HASTAT_SEL_TO, "DID_NO_CONNECT (the drive could not be reached)"},
        {0, 0x03, HASTAT_TIMEOUT, "DID_TIME_OUT"},
        {0, 0x04, HASTAT_SEL_TO, "DID_BAD_TARGET"},
        {0, 0x05, HASTAT_COMMAND_TIMEOUT, "DID_ABORT"},
        {0, 0x07, HASTAT_PHASE_ERR, "DID_ERROR (an internal error of the host adapter's driver)"},
        {0, 0x08, HASTAT_BUS_RESET, "DID_RESET"},
        {0, 0x0E, HASTAT_BUS_FREE, "DID_TRANSPORT_DISRUPTED"},
        {0, 0x0F, HASTAT_BUS_FREE, "DID_TRANSPORT_FAILFAST"},
        {0, 0x42, HASTAT_PHASE_ERR, "host status 0x42"},
        {-ENODEV, 0, HASTAT_SEL_TO, "an SG_IO error (No such device)"},
        {-EPERM, 0, HASTAT_OK, "an SG_IO error (Operation not permitted)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_Cause);
        m_sys->m_answer = [&c](sg_io_hdr_t* h) {
            h->host_status = c.m_HostByte;
            std::memset(h->dxferp, 0x11, h->dxfer_len);   // whatever the buffer holds
            return c.m_Rc;
        };
        Install();
        EXPECT_EQ(m_r.Run({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, 2352), SS_ERR);
        EXPECT_EQ(m_r.m_Srb.SRB_HaStat, c.m_HaStat);
        EXPECT_EQ(m_r.m_Buf, Bytes(2352, 0xEE)) << "no data the kernel does not vouch for";
        const std::vector<std::string> messages = aspi::Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind("/dev/sg1: READ CD: the kernel ended it with ", 0), 0u) << messages[0];
        EXPECT_NE(messages[0].find(c.m_Cause), std::string::npos) << messages[0];
        m_config.reset();
        aspi::ClearMessages();
    }
}

TEST_F(LinuxBackend, RefusedReadCdKeepsTheDrivesSenseByteForByteBesideAHostError)
{
    m_sys->AddDevice("sg1", "0:0:0:0", 5);
    const Bytes sense = {0xF0, 0, 0x05, 0, 0, 0x01, 0x2C, 10, 0, 0, 0, 0, 0x64, 0x00, 0x7F, 0x80, 0x01, 0x02};
    for (uint16_t host : {0x00, 0x07}) {
        m_sys->m_answer = [&](sg_io_hdr_t* h) {
            CFakeSgDrive::Refuse(h, sense);
            h->host_status = host;
            return 0;
        };
        Install();
        EXPECT_EQ(m_r.Run({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, 2352), SS_ERR) << host;
        EXPECT_EQ(m_r.m_Srb.SRB_TargStat, STATUS_CHKCOND) << host;
        EXPECT_EQ(Bytes(m_r.m_Srb.SenseArea, m_r.m_Srb.SenseArea + 18), sense) << host;
        m_config.reset();
        aspi::ClearMessages();
    }
}

TEST_F(LinuxBackend, RequestTheKernelDoesNotEndIsATimeOutBeforeTheProgramsWaitEnds)
{
    platform::ManualClock& clock = UseManualClock();
    clock.SetRealGrace(std::chrono::milliseconds(30));
    m_sys->AddDevice("sg1", "0:0:0:0", 5);
    auto hung = std::make_shared<CHungIoctl>();
    std::vector<uint8_t> sent;
    m_sys->m_answer = [hung, &sent](sg_io_hdr_t* h) {
        sent.push_back(h->cmdp[0]);
        return h->cmdp[0] == 0xBE ? hung->Answer(h) : 0;
    };
    Install();
    const uint32_t start = clock.TickCount();
    m_r.Prepare({0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0}, 2352);
    ASSERT_EQ(m_r.Send(), SS_PENDING);
    CRequest queued;   // waits behind the hung one
    queued.Prepare({0x00, 0, 0, 0, 0, 0}, 0);
    ASSERT_EQ(queued.Send(), SS_PENDING);
    // in real time: the program's own wait on the manual clock would jump it
    for (int i = 0; i < 600 && !queued.m_Event->IsSet(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(m_r.m_Srb.SRB_Status, SS_ERR) << "the layer ends it, not the program's wait";
    EXPECT_EQ(m_r.m_Srb.SRB_HaStat, HASTAT_TIMEOUT);
    EXPECT_LT(clock.TickCount() - start, 5000u);
    EXPECT_GE(clock.TickCount() - start, aspi::kAnswerMs);
    EXPECT_EQ(queued.m_Srb.SRB_Status, SS_ERR);
    EXPECT_EQ(queued.m_Srb.SRB_HaStat, HASTAT_TIMEOUT);

    hung->Release();   // the kernel answers late: nothing of it reaches the caller
    CRequest next;
    EXPECT_EQ(next.Run({0x00, 0, 0, 0, 0, 0}, 0), SS_COMP);
    EXPECT_EQ(m_r.m_Buf, Bytes(2352, 0xEE));
    EXPECT_EQ(m_r.m_Srb.SRB_HaStat, HASTAT_TIMEOUT);
    EXPECT_EQ(sent, (std::vector<uint8_t>{0xBE, 0x00})) << "the timed-out TEST UNIT READY was never sent";
}

} // namespace

namespace {

TEST_F(LinuxBackend, AbortAfterBothWaitsRanOutTogetherEndsAsTheTimeOut)
{
    platform::ManualClock& clock = UseManualClock();   // its real-time grace keeps the layer's own watch asleep
    auto hung = SendReadCdTheKernelHolds();
    // The layer's watch must have read the time and be asleep on this request
    // before the clock moves; asleep for 20 ms in a row, not a wait of an
    // earlier request that is about to wake.
    for (int asleep = 0, i = 0; asleep < 20 && i < 10000; ++i) {
        asleep = clock.Waiting() > 0 ? asleep + 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(clock.Waiting(), 0) << "the layer's watch never waited";
    clock.Advance(5000);   // a machine that slept: the program's wait and the layer's end at once
    SRB_Abort abort {};
    abort.SRB_Cmd = SC_ABORT_SRB;
    abort.SRB_ToAbort = &m_r.m_Srb;
    EXPECT_EQ(aspi::SendCommand(&abort), SS_COMP);
    EXPECT_EQ(m_r.m_Srb.SRB_Status, SS_ERR) << "the time-out, not a request left pending";
    EXPECT_EQ(m_r.m_Srb.SRB_HaStat, HASTAT_TIMEOUT);
    EXPECT_FALSE(m_r.m_Event->IsSet());
    hung->Release();
    CRequest next;
    EXPECT_EQ(next.Run({0, 0, 0, 0, 0, 0}, 0), SS_COMP);
    EXPECT_EQ(m_r.m_Buf, Bytes(2352, 0xEE));
}

} // namespace

namespace {

TEST_F(LinuxBackend, AnswerThatComesAfterTheAnswerTimeIsTheTimeOut)
{
    platform::ManualClock& clock = UseManualClock();   // its real-time grace keeps the layer's own watch asleep
    auto hung = SendReadCdTheKernelHolds();
    clock.Advance(5000);   // the machine was held while the drive read: no thread ran meanwhile
    hung->Release();
    EXPECT_EQ(m_r.Wait(), SS_ERR) << "the late answer is the time-out, whichever thread comes first";
    EXPECT_EQ(m_r.m_Srb.SRB_HaStat, HASTAT_TIMEOUT);
    EXPECT_EQ(m_r.m_Buf, Bytes(2352, 0xEE));
}

} // namespace
