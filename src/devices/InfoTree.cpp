#include <QListWidget>
#include <algorithm>
#include <QTreeWidget>

#include "aspi/aspi.h"
#include "devices/BusScan.h"
#include "devices/DriveImage.h"

namespace {

QTreeWidgetItem* Add(QTreeWidgetItem* parent, const QString& text)
{
    auto* item = new QTreeWidgetItem(parent, QStringList(text));
    return item;
}

const char* YesNo(uint8_t flag) { return flag ? "Yes" : "No"; }

QString L1(const char* text) { return QString::fromLatin1(text); }

void AddAdapter(QTreeWidgetItem* root, int number, const HostAdapterInfo& ha)
{
    QTreeWidgetItem* item = Add(root, QString::asprintf("HA#%.02i: ", number) + L1(ha.m_Identifier));
    Add(item, QString("SCSI-Manager: %1").arg(L1(ha.m_Manager)));
    Add(item, QString::asprintf("SCSI-ID: %i", ha.m_SCSIId));
    Add(item, QString::asprintf("Maximum Targets: %i", ha.m_MaxTargets));
    Add(item, QString::asprintf("Maximum transfer length: %i", static_cast<int>(ha.m_MaxTransferLength)));
    Add(item, QString::asprintf("Residual byte count supported: %s", YesNo(ha.m_ResidualByteCount)));
    Add(item, QString::asprintf("Allignment: %i-byte", ha.m_AlignmentMask + 1));
}

void AddDevice(QTreeWidgetItem* root, int number, const DeviceInfo& d)
{
    QTreeWidgetItem* item = Add(root, QString("Device#%1: %2->%3 %4 %5")
                                          .arg(number, 2, 10, QChar('0'))
                                          .arg(L1(DeviceTypeName(d.m_DeviceType)), L1(d.m_Vendor),
                                               L1(d.m_Product), L1(d.m_Revision)));
    Add(item, QString::asprintf("HAN: %i", d.m_HA));
    Add(item, QString::asprintf("SCSI-ID: %i", d.m_Target));
    Add(item, QString::asprintf("LUN: %i", d.m_LUN));
    if (d.m_DeviceType == DTYPE_CDROM)
        Add(item, QString("Drive Letter: %1").arg(QChar::fromLatin1(d.m_DriveLetter)));
    Add(item, QString::asprintf("ANSI standard: %i", d.m_AnsiVersion));
    Add(item, QString("SCSI standard: %1").arg(d.m_SCSIStandard));
    Add(item, QString::asprintf("Supporting relative address mode: %s", YesNo(d.m_RelativeAddressing)));
    Add(item, QString::asprintf("Supporting 32-bit data transfer: %s", YesNo(d.m_Transfer32Bit)));
    Add(item, QString::asprintf("Supporting 16-bit data transfer: %s", YesNo(d.m_Transfer16Bit)));
    Add(item, QString::asprintf("Supporting synchrounus data transfer: %s", YesNo(d.m_SyncTransfer)));
    Add(item, QString::asprintf("Supporting linked commands: %s", YesNo(d.m_LinkedCommands)));
    Add(item, QString::asprintf("Supporting command queuing: %s", YesNo(d.m_CommandQueuing)));
    Add(item, QString::asprintf("Supporting software reset: %s", YesNo(d.m_SoftReset)));
}

} // namespace

// Adds the messages about one place as "Message: ..." lines; true when any.
bool AddMessages(QTreeWidgetItem* item, std::vector<bool>& shown, const std::vector<AspiMessage>& messages,
                 int ha, int target, int lun)
{
    bool any = false;
    for (size_t i = 0; i < messages.size(); ++i) {
        const AspiMessage& m = messages[i];
        if (shown[i] || m.m_HA != ha || m.m_Target != target || m.m_LUN != lun)
            continue;
        Add(item, "Message: " + QString::fromUtf8(m.m_Text.c_str()));
        shown[i] = any = true;
    }
    if (any)
        item->setExpanded(true);
    return any;
}

void FillInfoTree(const CBusTables& t, QTreeWidget* tree, QListWidget* list, const std::vector<AspiMessage>& messages,
                  const DriveImageQuery& imageOf)
{
    std::vector<bool> shown(messages.size(), false);
    auto* adapters = new QTreeWidgetItem(QStringList(QString::asprintf(
        t.m_HostAdapterCount < 2 ? "Host-Adapter: %i" : "Host-Adapters: %i", t.m_HostAdapterCount)));
    tree->addTopLevelItem(adapters);
    for (int a = 0; a < t.m_HostAdapterCount && a < kMaxHostAdapters; ++a)
    {
        AddAdapter(adapters, a + 1, t.m_HostAdapters[a]);
        AddMessages(adapters->child(adapters->childCount() - 1), shown, messages, a, 0xFF, 0xFF);
    }
    adapters->setExpanded(true);

    auto* devices = new QTreeWidgetItem(
        QStringList(QString::asprintf(t.m_DeviceCount < 2 ? "Device: %i" : "Devices: %i", t.m_DeviceCount)));
    tree->addTopLevelItem(devices);
    for (int d = 0; d < t.m_DeviceCount; ++d)
    {
        AddDevice(devices, d + 1, t.m_Devices[d]);
        const DeviceInfo& info = t.m_Devices[d];
        // a virtual drive's image, whole (the drive list has room for its file name only)
        const QString image = info.m_DeviceType == DTYPE_CDROM && imageOf ? imageOf(info.m_HA, info.m_Target, info.m_LUN)
                                                                          : QString();
        if (!image.isEmpty())
            Add(devices->child(devices->childCount() - 1), QStringLiteral("Disc image: ") + image);
        AddMessages(devices->child(devices->childCount() - 1), shown, messages, info.m_HA, info.m_Target, info.m_LUN);
    }

    for (int c = 0; c < t.m_CdRomCount; ++c) {
        const CdRomDevice& r = t.m_CdRoms[c];
        QString line = QString::asprintf("CDR#%02i (HAN %i, SCSI-ID %i", c + 1, r.m_HA, r.m_Target) +
                       QString::asprintf(", LUN %i): ", r.m_LUN) + r.m_VendorID +
                       QString(" %1 %2").arg(r.m_ProductID, r.m_ProductVer);
        // Virtual drives look alike: the image tells them apart.
        const QString image = imageOf ? imageOf(r.m_HA, r.m_Target, r.m_LUN) : QString();
        if (!image.isEmpty())
            line += QStringLiteral(" - ") + ImageLabel(image);
        list->addItem(line);
        if (!image.isEmpty())   // the line is wider than the list: the whole of it, with the image's path
            list->item(list->count() - 1)->setToolTip(line + (image != ImageLabel(image) ? "\n" + image : QString()));
    }
    devices->setExpanded(true);

    // about no adapter, or one the scan did not list
    const auto rest = static_cast<int>(std::count(shown.begin(), shown.end(), false));
    if (rest > 0) {
        auto* other = new QTreeWidgetItem(QStringList(QString::asprintf(rest < 2 ? "Message: %i" : "Messages: %i", rest)));
        tree->addTopLevelItem(other);
        for (size_t i = 0; i < messages.size(); ++i)
            if (!shown[i])
                Add(other, QString::fromUtf8(messages[i].m_Text.c_str()));
        other->setExpanded(true);
    }
}
