#pragma once
// A scripted pass-through for scan tests: adapters and devices as data,
// answered at once (no pending requests), with a log of what was asked.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct FakeAdapter {
    std::string identifier = "VIRTUAL";
    std::string manager = "KALVO ASPI";
    uint8_t scsiId = 7;
    uint8_t maxTargets = 8;       // HA_Unique byte 3
    uint16_t alignment = 0;       // HA_Unique bytes 0-1
    uint8_t residual = 0;         // HA_Unique byte 2
    uint32_t maxTransfer = 0x10000;
    uint8_t status = 1;           // SS_COMP
};

struct FakeDevice {
    uint8_t ha = 0, target = 0, lun = 0;
    uint8_t type = 5;
    std::string vendor = "KALVO", product = "VIRTUAL CD-ROM", revision = "1.0";
    uint8_t ansi = 2;
    uint8_t flags = 0;            // INQUIRY byte 7
    uint8_t inquiryStatus = 1;
    bool capabilities = false;    // page 2Ah answered
    bool cdda = false;            // page 2Ah CD-R read and CD-DA bits
    uint8_t density = 0;          // page 01h block descriptor
    uint16_t blockLength = 2048;
};

struct FakeRequest {
    uint8_t cmd, ha, target, lun, opcode;
};

class FakeBus {
public:
    FakeBus();   // routes g_SendASPI32Command here
    ~FakeBus();
    std::vector<FakeAdapter> adapters;
    std::vector<FakeDevice> devices;
    std::vector<FakeRequest> log;

    // Targets probed with SC_GET_DEV_TYPE on an adapter, each with its LUN count.
    std::vector<std::pair<int, int>> ProbedTargets(uint8_t ha) const;
    int Count(uint8_t cmd) const;

private:
    static uint32_t Send(void* srb);
    uint32_t Handle(void* srb);
    FakeDevice* Find(uint8_t ha, uint8_t target, uint8_t lun);
};

FakeDevice CdRom(uint8_t ha, uint8_t target, uint8_t lun, const std::string& vendor = "KALVO",
                 const std::string& product = "VIRTUAL CD-ROM", const std::string& rev = "1.0");
FakeDevice Disk(uint8_t ha, uint8_t target, uint8_t lun);
