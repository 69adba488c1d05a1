#include "FakeBus.h"

#include <cstring>
#include <map>

#include "aspi/aspi.h"
#include "scsi/AspiBinding.h"

namespace {
FakeBus* g_bus = nullptr;

void Pad(uint8_t* dst, const std::string& text, size_t width)
{
    std::memset(dst, ' ', width);
    std::memcpy(dst, text.data(), std::min(width, text.size()));
}
} // namespace

FakeBus::FakeBus()
{
    g_bus = this;
    g_SendASPI32Command = &FakeBus::Send;
}

FakeBus::~FakeBus()
{
    g_SendASPI32Command = nullptr;
    g_bus = nullptr;
}

uint32_t FakeBus::Send(void* srb) { return g_bus ? g_bus->Handle(srb) : SS_INVALID_SRB; }

FakeDevice* FakeBus::Find(uint8_t ha, uint8_t target, uint8_t lun)
{
    for (auto& d : devices)
        if (d.ha == ha && d.target == target && d.lun == lun)
            return &d;
    return nullptr;
}

uint32_t FakeBus::Handle(void* p)
{
    auto* cmd = static_cast<uint8_t*>(p);
    switch (cmd[0]) {
    case SC_HA_INQUIRY: {
        auto* srb = static_cast<SRB_HAInquiry*>(p);
        log.push_back({SC_HA_INQUIRY, srb->SRB_HaId, 0, 0, 0});
        if (srb->SRB_HaId >= adapters.size())
            return srb->SRB_Status = SS_INVALID_HA;
        const FakeAdapter& a = adapters[srb->SRB_HaId];
        if (a.status != SS_COMP)
            return srb->SRB_Status = a.status;
        srb->HA_Count = uint8_t(adapters.size());
        srb->HA_SCSI_ID = a.scsiId;
        std::memset(srb->HA_ManagerId, 0, 16);
        std::memcpy(srb->HA_ManagerId, a.manager.data(), std::min<size_t>(16, a.manager.size()));
        Pad(srb->HA_Identifier, a.identifier, 16);
        srb->HA_Unique[0] = uint8_t(a.alignment);
        srb->HA_Unique[1] = uint8_t(a.alignment >> 8);
        srb->HA_Unique[2] = a.residual;
        srb->HA_Unique[3] = a.maxTargets;
        for (int i = 0; i < 4; ++i)
            srb->HA_Unique[4 + i] = uint8_t(a.maxTransfer >> (8 * i));
        return srb->SRB_Status = SS_COMP;
    }
    case SC_GET_DEV_TYPE: {
        auto* srb = static_cast<SRB_GDEVBlock*>(p);
        log.push_back({SC_GET_DEV_TYPE, srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun, 0});
        FakeDevice* d = Find(srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun);
        if (!d)
            return srb->SRB_Status = SS_NO_DEVICE;
        srb->SRB_DeviceType = d->type;
        return srb->SRB_Status = SS_COMP;
    }
    case SC_EXEC_SCSI_CMD: {
        auto* srb = static_cast<SRB_ExecSCSICmd*>(p);
        const uint8_t op = srb->CDBByte[0];
        log.push_back({SC_EXEC_SCSI_CMD, srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun, op});
        FakeDevice* d = Find(srb->SRB_HaId, srb->SRB_Target, srb->SRB_Lun);
        if (!d)
            return srb->SRB_Status = SS_NO_DEVICE;
        std::vector<uint8_t> data;
        bool ok = true;
        if (op == 0x12) {
            if (d->inquiryStatus != SS_COMP) {
                srb->SRB_TargStat = STATUS_CHKCOND;
                srb->SenseArea[0] = 0x70;
                srb->SenseArea[2] = 0x04;
                srb->SenseArea[7] = 10;
                srb->SenseArea[12] = 0x44;
                return srb->SRB_Status = d->inquiryStatus;
            }
            data.assign(36, 0);
            data[0] = d->type;
            data[2] = d->ansi;
            data[7] = d->flags;
            Pad(&data[8], d->vendor, 8);
            Pad(&data[16], d->product, 16);
            Pad(&data[32], d->revision, 4);
        } else if (op == 0x1A || op == 0x5A) {
            const uint8_t page = srb->CDBByte[2] & 0x3F;
            const size_t header = op == 0x1A ? 4 : 8;
            std::vector<uint8_t> body(8, 0); // block descriptor
            body[0] = d->density;
            body[6] = uint8_t(d->blockLength >> 8);
            body[7] = uint8_t(d->blockLength);
            if (page == 0x01) {
                body.insert(body.end(), {0x01, 0x06, 0, 0, 0, 0, 0, 0});
            } else if (page == 0x2A && d->capabilities) {
                std::vector<uint8_t> caps(22, 0);
                caps[0] = 0x2A;
                caps[1] = 20;
                caps[2] = d->cdda ? 1 : 0;
                caps[5] = d->cdda ? 1 : 0;
                body.insert(body.end(), caps.begin(), caps.end());
            } else {
                ok = false;
            }
            data.assign(header, 0);
            if (op == 0x1A) {
                data[0] = uint8_t(header + body.size() - 1);
                data[3] = 8;
            } else {
                data[1] = uint8_t(header + body.size() - 2);
                data[7] = 8;
            }
            data.insert(data.end(), body.begin(), body.end());
        } else if (op != 0x00) {
            ok = false;
        }
        if (!ok) {
            srb->SRB_TargStat = STATUS_CHKCOND;
            srb->SenseArea[0] = 0x70;
            srb->SenseArea[2] = 0x05;
            srb->SenseArea[7] = 10;
            srb->SenseArea[12] = 0x24;
            return srb->SRB_Status = SS_ERR;
        }
        if (srb->SRB_BufPointer)
            std::memcpy(srb->SRB_BufPointer, data.data(), std::min<size_t>(data.size(), srb->SRB_BufLen));
        return srb->SRB_Status = SS_COMP;
    }
    default:
        return cmd[1] = SS_INVALID_CMD;
    }
}

std::vector<std::pair<int, int>> FakeBus::ProbedTargets(uint8_t ha) const
{
    std::map<int, int> luns;
    for (const auto& r : log)
        if (r.cmd == SC_GET_DEV_TYPE && r.ha == ha)
            ++luns[r.target];
    return {luns.begin(), luns.end()};
}

int FakeBus::Count(uint8_t cmd) const
{
    int n = 0;
    for (const auto& r : log)
        n += r.cmd == cmd;
    return n;
}

FakeDevice CdRom(uint8_t ha, uint8_t target, uint8_t lun, const std::string& vendor, const std::string& product,
                 const std::string& rev)
{
    FakeDevice d;
    d.ha = ha;
    d.target = target;
    d.lun = lun;
    d.vendor = vendor;
    d.product = product;
    d.revision = rev;
    return d;
}

FakeDevice Disk(uint8_t ha, uint8_t target, uint8_t lun)
{
    FakeDevice d = CdRom(ha, target, lun, "IBM", "DDRS-34560", "S97B");
    d.type = 0;
    return d;
}
