#pragma once
// Drive letters on a system that has none: every CD-ROM the pass-through
// layer reports, real or virtual, gets a letter from D upward in (host
// adapter, target, LUN) order, and the map knows where the drive lives.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct MappedDrive {
    uint8_t ha = 0;
    uint8_t target = 0;
    uint8_t lun = 0;
    std::string vendor;      // INQUIRY fields as reported (padding kept)
    std::string product;
    std::string revision;
    std::string deviceNode;  // "/dev/sg1"; empty for a virtual drive
    char letter = '?';
};

class DriveMap {
public:
    static constexpr char kFirstLetter = 'D';
    static constexpr char kLastLetter = 'Z';

    // Replaces the drives; letters are given in address order, drives past Z
    // are left out.
    void Assign(std::vector<MappedDrive> drives);
    void Clear() { m_drives.clear(); }
    const std::vector<MappedDrive>& Drives() const { return m_drives; }
    const MappedDrive* FindLetter(char letter) const; // case-insensitive
    const MappedDrive* Find(uint8_t ha, uint8_t target, uint8_t lun) const;

private:
    std::vector<MappedDrive> m_drives;
};

// The process's map, filled when the bus is probed.
DriveMap& GetDriveMap();

} // namespace platform
