#pragma once
// What the SG_IO backend needs of the system: reading sysfs, opening device
// nodes and the SG_IO ioctl. Tests give it a fake device tree.
#include <memory>
#include <string>
#include <vector>

namespace aspi {

class ILinuxSystem {
public:
    virtual ~ILinuxSystem() = default;
    virtual std::vector<std::string> ListDir(const std::string& path) = 0;   // entry names, no . and ..
    virtual bool ReadText(const std::string& path, std::string* text) = 0;   // whole file
    virtual bool ReadLink(const std::string& path, std::string* target) = 0;
    virtual int Open(const std::string& path, int flags) = 0;                // fd, or -errno
    virtual int Ioctl(int fd, unsigned long request, void* arg) = 0;         // 0, or -errno
    virtual void Close(int fd) = 0;
    virtual std::string GroupOf(const std::string& path) = 0;                // owning group's name
};

std::shared_ptr<ILinuxSystem> RealLinuxSystem();

} // namespace aspi
