#include "aspi/linux/LinuxSystem.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace aspi {

namespace {

class CRealSystem : public ILinuxSystem {
public:
    std::vector<std::string> ListDir(const std::string& path) override
    {
        std::vector<std::string> names;
        DIR* dir = ::opendir(path.c_str());
        if (!dir)
            return names;
        while (dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
        return names;
    }
    bool ReadText(const std::string& path, std::string* text) override
    {
        std::ifstream in(path);
        if (!in)
            return false;
        std::ostringstream s;
        s << in.rdbuf();
        *text = s.str();
        return true;
    }
    bool ReadLink(const std::string& path, std::string* target) override
    {
        char buf[4096];
        const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
        if (n < 0)
            return false;
        target->assign(buf, static_cast<size_t>(n));
        return true;
    }
    int Open(const std::string& path, int flags) override
    {
        const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
        return fd < 0 ? -errno : fd;
    }
    int Ioctl(int fd, unsigned long request, void* arg) override
    {
        return ::ioctl(fd, request, arg) < 0 ? -errno : 0;
    }
    void Close(int fd) override { ::close(fd); }
    std::string GroupOf(const std::string& path) override
    {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0)
            return "cdrom";
        const group* g = ::getgrgid(st.st_gid);
        return g ? g->gr_name : "cdrom";
    }
};

} // namespace

std::shared_ptr<ILinuxSystem> RealLinuxSystem() { return std::make_shared<CRealSystem>(); }

} // namespace aspi
