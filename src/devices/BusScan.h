#pragma once
// The bus scan: every host adapter, target and LUN, with the tables of what
// answered and the CD-ROM records made from them.
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

#include "devices/DeviceInfo.h"
#include "scsi/AspiBinding.h"
#include "scsi/CdRomDevice.h"

class QListWidget;
class QTreeWidget;
class QWidget;

constexpr int kMaxHostAdapters = 5;
constexpr int kMaxDevices = 20;
constexpr int kMaxCdRoms = 5;
constexpr int kLunsPerTarget = 8;

struct CBusTables {
    HostAdapterInfo m_HostAdapters[kMaxHostAdapters];
    uint8_t m_HostAdapterCount = 0;
    DeviceInfo m_Devices[kMaxDevices];
    uint8_t m_DeviceCount = 0;
    CdRomDevice m_CdRoms[kMaxCdRoms];
    uint8_t m_CdRomCount = 0;
};

// Where the scan tells which address it probes: the scanning window, or a
// console line.
class IScanStatus {
public:
    virtual ~IScanStatus() = default;
    virtual void SetScanStatus(const QString& text) = 0;
};

// Scans m_HostAdapterCount adapters (at most five), telling status (may be
// null) each address; each CD-ROM gets its letter, stored settings or
// detected read mode, and its original density. The limit messages follow
// the scan.
void ScanBus(CBusTables& tables, IScanStatus* status);

// The image a virtual drive holds (by host adapter, target and LUN); empty
// for a real drive.
using DriveImageQuery = std::function<QString(uint8_t ha, uint8_t target, uint8_t lun)>;

// The "SCSI-Devices" tree and the CD-ROM list from the tables.
// The layer's messages go under the adapter or device they concern, the rest
// into an item of their own. A virtual drive's line names its image.
void FillInfoTree(const CBusTables& tables, QTreeWidget* tree, QListWidget* list,
                  const std::vector<AspiMessage>& messages = {}, const DriveImageQuery& imageOf = {});
