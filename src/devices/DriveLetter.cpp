#include "devices/DriveLetter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/Version.h"
#include "scsi/CdRomDevice.h"

using namespace platform;

namespace {

constexpr uint32_t kBufferSize = 512;
constexpr size_t kMaxDiskValues = 50;

// RegEnumValueA over one key with the 512-byte buffers, both reset before
// every call; indices that fail otherwise are skipped.
template <typename Visit>
void EnumValues(HKEY key, Visit visit)
{
    char name[kBufferSize];
    uint8_t data[kBufferSize];
    for (uint32_t index = 0;; ++index) {
        uint32_t nameSize = kBufferSize;
        uint32_t dataSize = kBufferSize;
        uint32_t type = 0;
        name[0] = 0;
        data[0] = 0;
        const long rc = RegEnumValue(key, index, name, &nameSize, &type, data, &dataSize);
        if (rc == ERROR_NO_MORE_ITEMS)
            return;
        if (rc != ERROR_SUCCESS)
            continue;
        if (!visit(name, data, dataSize))
            return;
    }
}

std::string TrimmedRight(const QString& text)
{
    std::string s = text.toLatin1().toStdString();
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    return s;
}

// Data as it is stored, up to its first NUL, at most the buffer.
std::string DataText(const uint8_t* data, uint32_t size)
{
    std::string s(reinterpret_cast<const char*>(data), std::min(size, kBufferSize));
    return s.substr(0, s.find('\0'));
}

// NT 5: "SYSTEM\MountedDevices", \DosDevices\X: -> \??\SCSI#CdRom&Ven_..&Prod_..&Rev_..
int FindInMountedDevices(CdRomDevice& device, const std::string& taken)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx("SYSTEM\\MountedDevices", &key) != ERROR_SUCCESS)
        return -1;

    std::string wanted = "\\??\\SCSI#CdRom&Ven_" + TrimmedRight(device.m_VendorID);
    wanted += "&Prod_" + TrimmedRight(device.m_ProductID);
    wanted += "&Rev_" + TrimmedRight(device.m_ProductVer);
    for (char& c : wanted)
        if (c == ' ')
            c = '_';

    int result = -2;
    EnumValues(key, [&](const char* name, const uint8_t* data, uint32_t size) {
        if (std::strncmp(name, "\\DosDevices\\", 12) != 0)
            return true;
        char text[kBufferSize / 2 + 1];
        uint32_t n = 0;
        for (uint32_t i = 0; i < size && i < kBufferSize; i += 2)
            text[n++] = static_cast<char>(data[i]);
        text[n] = 0;
        if (std::strncmp(text, "\\??\\SCSI#CdRom", 14) != 0)
            return true;
        if (std::strncmp(text, wanted.c_str(), wanted.size()) != 0)
            return true;
        if (name[12] != 0 && taken.find(name[12]) != std::string::npos)
            return true; // an identical drive found before has this one
        device.m_DriveLetter = name[12];
        result = 1;
        return false;
    });
    RegCloseKey(key);
    return result;
}

// NT 4: "SYSTEM\DISK", the data of the values in order, one per CD-ROM.
int FindInDisk(CdRomDevice& device, uint8_t cdromIndex)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx("SYSTEM\\DISK", &key) != ERROR_SUCCESS)
        return -1;
    std::vector<std::string> letters;
    EnumValues(key, [&](const char*, const uint8_t* data, uint32_t size) {
        letters.push_back(DataText(data, size));
        return letters.size() < kMaxDiskValues; // further values are ignored
    });
    RegCloseKey(key);
    if (cdromIndex >= letters.size())
        return -2;
    device.m_DriveLetter = letters[cdromIndex].empty() ? '\0' : letters[cdromIndex][0];
    return 1;
}

// What one ENUM\SCSI\<device>\<instance> key says of its device; a value
// the key lacks never compares equal.
struct EnumEntry {
    int target = -1;
    int lun = -1;
    bool hasVendor = false;
    bool hasProduct = false;
    std::string vendor;
    std::string product;
    bool isCdRom = false;
    char letter = 0;
    bool hasLetter = false;

    bool Matches(const CdRomDevice& d) const
    {
        return isCdRom && target == d.m_Target && lun == d.m_LUN && hasVendor && hasProduct &&
               vendor == d.m_VendorID.toLatin1().toStdString() && product == d.m_ProductID.toLatin1().toStdString();
    }
};

EnumEntry ReadEnumEntry(HKEY key)
{
    EnumEntry e;
    EnumValues(key, [&](const char* name, const uint8_t* data, uint32_t size) {
        const std::string n = name;
        const char first = size > 0 ? static_cast<char>(data[0]) : '\0';
        if (n == "SCSITargetID") {
            e.target = first - '0';
        } else if (n == "SCSILUN") {
            e.lun = first - '0';
        } else if (n == "ProductId") {
            e.product = DataText(data, std::min<uint32_t>(size, 16));
            e.hasProduct = true;
        } else if (n == "Manufacturer") {
            e.vendor = DataText(data, std::min<uint32_t>(size, 8));
            e.hasVendor = true;
        } else if (n == "DeviceType") {
            e.isCdRom = size > 0 && data[0] == 5;
        } else if (n == "CurrentDriveLetterAssignment") {
            e.letter = first;
            e.hasLetter = true;
        }
        return true;
    });
    return e;
}

// Windows 95/98: "ENUM\SCSI\<device>\<first instance>" with target, LUN,
// vendor, product, type and the current letter.
int FindInEnumScsi(CdRomDevice& device)
{
    HKEY root = nullptr;
    if (RegOpenKeyEx("ENUM\\SCSI", &root) != ERROR_SUCCESS)
        return -1;
    char deviceName[261];
    bool matched = false;
    for (uint32_t i = 0; !matched && RegEnumKey(root, i, deviceName, sizeof(deviceName)) == ERROR_SUCCESS; ++i) {
        const std::string devicePath = std::string("ENUM\\SCSI\\") + deviceName;
        HKEY deviceKey = nullptr;
        if (RegOpenKeyEx(devicePath, &deviceKey) != ERROR_SUCCESS)
            continue;
        char instance[261];
        if (RegEnumKey(deviceKey, 0, instance, sizeof(instance)) == ERROR_SUCCESS) {
            HKEY instanceKey = nullptr;
            if (RegOpenKeyEx(devicePath + "\\" + instance, &instanceKey) == ERROR_SUCCESS) {
                const EnumEntry e = ReadEnumEntry(instanceKey);
                if (e.Matches(device)) {
                    if (e.hasLetter)
                        device.m_DriveLetter = e.letter;
                    matched = true;
                }
                RegCloseKey(instanceKey);
            }
        }
        RegCloseKey(deviceKey);
    }
    RegCloseKey(root);
    return 1;
}

} // namespace

int FindDriveLetter(CdRomDevice& device, uint8_t cdromIndex) { return FindDriveLetter(device, cdromIndex, {}); }

int FindDriveLetter(CdRomDevice& device, uint8_t cdromIndex, const std::string& taken)
{
    device.m_DriveLetter = '?';
    const OsVersionInfo version = GetVersion();
    if (version.platformId != VER_PLATFORM_WIN32_NT)
        return FindInEnumScsi(device);
    if (version.majorVersion == 5)
        return FindInMountedDevices(device, taken);
    return FindInDisk(device, cdromIndex);
}
