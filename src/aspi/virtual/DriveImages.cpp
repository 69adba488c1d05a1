// Which image a virtual drive holds, and an image put into one while the
// layer runs (File > Open disc image), never written to the configuration.
#include <algorithm>
#include <cstring>

#include "aspi/Layer.h"
#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualAdapter.h"
#include "aspi/virtual/VirtualHost.h"

namespace aspi {

namespace {

// snprintf's way: at most size - 1 bytes and a NUL; the whole length back.
uint32_t CopyOut(const std::string& text, char* buf, uint32_t size)
{
    if (buf && size > 0) {
        const size_t n = std::min<size_t>(text.size(), size - 1);
        std::memcpy(buf, text.data(), n);
        buf[n] = '\0';
    }
    return static_cast<uint32_t>(text.size());
}

} // namespace

std::string CVirtualAdapter::ImageName(uint8_t target, uint8_t lun)
{
    const DrivePtr drive = DriveAt(target, lun);
    if (!drive)
        return std::string();
    const DiscPtr disc = drive->Disc();
    if (!disc)
        return "no disc";
    return disc->m_Name.empty() ? std::string("disc image") : disc->m_Name;
}

bool CVirtualAdapter::LoadImage(uint8_t target, uint8_t lun, const std::string& path, std::string* error)
{
    const DrivePtr drive = DriveAt(target, lun);
    if (!drive) {
        *error = "no virtual drive there";
        return false;
    }
    std::string left;   // what the reader left out: the disc still loads
    DiscPtr disc = LoadCueSheet(path, &left);
    if (!disc) {
        *error = left;
        return false;
    }
    if (!left.empty())
        AddMessage(path + ": " + left);
    drive->Insert(std::move(disc));
    return true;
}

uint32_t GetDeviceImage(uint8_t ha, uint8_t target, uint8_t lun, char* buf, uint32_t size)
{
    const std::vector<AdapterPtr> adapters = CurrentAdapters();
    return CopyOut(ha < adapters.size() ? adapters[ha]->ImageName(target, lun) : std::string(), buf, size);
}

uint32_t LoadDiscImage(uint8_t ha, uint8_t target, uint8_t lun, const char* path, char* error, uint32_t size)
{
    const std::vector<AdapterPtr> adapters = CurrentAdapters();
    std::string why = "no such host adapter";
    if (!path)
        why = "no image given";
    else if (ha < adapters.size() && adapters[ha]->LoadImage(target, lun, path, &why))
        return SS_COMP;
    CopyOut(why, error, size);
    return SS_ERR;
}

} // namespace aspi
