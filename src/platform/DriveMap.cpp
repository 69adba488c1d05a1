#include "platform/DriveMap.h"

#include <algorithm>
#include <cctype>
#include <tuple>

namespace platform {

void DriveMap::Assign(std::vector<MappedDrive> drives)
{
    std::stable_sort(drives.begin(), drives.end(), [](const MappedDrive& a, const MappedDrive& b) {
        return std::tie(a.ha, a.target, a.lun) < std::tie(b.ha, b.target, b.lun);
    });
    const size_t letters = kLastLetter - kFirstLetter + 1;
    if (drives.size() > letters)
        drives.resize(letters);
    for (size_t i = 0; i < drives.size(); ++i)
        drives[i].letter = static_cast<char>(kFirstLetter + i);
    m_drives = std::move(drives);
}

const MappedDrive* DriveMap::FindLetter(char letter) const
{
    const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    for (const auto& d : m_drives)
        if (d.letter == up)
            return &d;
    return nullptr;
}

const MappedDrive* DriveMap::Find(uint8_t ha, uint8_t target, uint8_t lun) const
{
    for (const auto& d : m_drives)
        if (d.ha == ha && d.target == target && d.lun == lun)
            return &d;
    return nullptr;
}

DriveMap& GetDriveMap()
{
    static DriveMap map;
    return map;
}

} // namespace platform
