#pragma once
// A fake of the system calls the SG_IO backend makes: a sysfs device tree,
// device nodes and SG_IO answers from a test's function.
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <map>
#include <mutex>
#include <scsi/sg.h>
#include <set>
#include <string>
#include <vector>

#include "aspi/linux/LinuxSystem.h"

using Bytes = std::vector<uint8_t>;

class CFakeSystem : public aspi::ILinuxSystem {
public:
    // A device under /sys/class/scsi_generic/<sg> at host:channel:target:lun.
    void AddDevice(const std::string& sg, const std::string& hctl, int type, const std::string& sr = "",
                   const std::string& vendor = "PLEXTOR", const std::string& model = "CD-R   PX-W4012A")
    {
        const std::string dir = "/sys/class/scsi_generic/" + sg + "/device";
        m_dirs["/sys/class/scsi_generic/"].push_back(sg);
        m_links[dir] = "../../../" + hctl;
        SetDevicePath(sg, "../../devices/pci0000:00/0000:00:04.0/virtio1/host0/target0:0:0/" + hctl);
        m_files[dir + "/type"] = std::to_string(type) + "\n";
        m_files[dir + "/vendor"] = vendor + "\n";
        m_files[dir + "/model"] = model + "\n";
        m_files[dir + "/rev"] = "1.01\n";
        m_files[dir + "/scsi_level"] = "6\n";
        if (!sr.empty())
            m_dirs[dir + "/block"].push_back(sr);
        m_opens["/dev/" + sg] = m_nextFd++;
        if (!sr.empty())
            m_opens["/dev/" + sr] = m_nextFd++;
    }
    // Where /sys/class/scsi_generic/<sg> points (the device's place in the
    // system's tree: "ata3", "usb1" say how it is attached).
    void SetDevicePath(const std::string& sg, const std::string& path)
    {
        m_links["/sys/class/scsi_generic/" + sg] = path + "/scsi_generic/" + sg;
    }
    void SetHostName(int host, const std::string& name)
    {
        m_files["/sys/class/scsi_host/host" + std::to_string(host) + "/proc_name"] = name + "\n";
    }

    std::vector<std::string> ListDir(const std::string& path) override
    {
        auto it = m_dirs.find(path);
        return it == m_dirs.end() ? std::vector<std::string>() : it->second;
    }
    bool ReadText(const std::string& path, std::string* text) override
    {
        auto it = m_files.find(path);
        if (it == m_files.end())
            return false;
        *text = it->second;
        return true;
    }
    bool ReadLink(const std::string& path, std::string* target) override
    {
        auto it = m_links.find(path);
        if (it == m_links.end())
            return false;
        *target = it->second;
        return true;
    }
    int Open(const std::string& path, int flags) override
    {
        m_openFlags[path] = flags;
        if ((flags & O_ACCMODE) != O_RDONLY && m_readOnly.count(path))
            return -EACCES;
        auto it = m_opens.find(path);
        return it == m_opens.end() ? -ENOENT : it->second;
    }
    int Ioctl(int fd, unsigned long request, void* arg) override
    {
        if (request == SG_SCSI_RESET) {
            m_resetFd = fd;
            return *static_cast<int*>(arg) == SG_SCSI_RESET_DEVICE ? 0 : -EINVAL;
        }
        if (request != SG_IO)
            return -EINVAL;
        auto* h = static_cast<sg_io_hdr_t*>(arg);
        {
            // the layer's worker and a digital play's sound thread both send
            std::lock_guard<std::mutex> lock(m_ioMutex);
            m_lastFd = fd;
            m_last = *h;
            m_lastCdb.assign(h->cmdp, h->cmdp + h->cmd_len);
            if (h->dxfer_direction == SG_DXFER_TO_DEV)
                m_lastOut.assign(static_cast<uint8_t*>(h->dxferp), static_cast<uint8_t*>(h->dxferp) + h->dxfer_len);
        }
        return m_answer ? m_answer(h) : 0;
    }
    void Close(int fd) override { m_closed.push_back(fd); }
    std::string GroupOf(const std::string&) override { return "cdrom"; }

    std::map<std::string, std::vector<std::string>> m_dirs;
    std::map<std::string, std::string> m_files, m_links;
    std::map<std::string, int> m_opens, m_openFlags;
    std::set<std::string> m_readOnly;   // nodes the user may only read
    int m_nextFd = 10;
    std::function<int(sg_io_hdr_t*)> m_answer;
    sg_io_hdr_t m_last {};
    Bytes m_lastCdb, m_lastOut;
    int m_lastFd = -1;
    int m_resetFd = -1;
    std::vector<int> m_closed;
    std::mutex m_ioMutex;
};


// A drive behind the fake SG_IO: INQUIRY, MODE SENSE page 2Ah and READ TOC
// answered from bytes a test gives (a capture of a real drive's answers),
// TEST UNIT READY good; sense queued in m_Attention fails the next commands
// (a unit attention after a disc change), a mode page it lacks is refused
// with 05/24/00 and any other command with 05/20/00. Answer() fits CFakeSystem::m_answer.
struct CFakeSgDrive {
    Bytes m_Inquiry;        // standard INQUIRY data, 36 bytes or more
    Bytes m_Page2A;         // mode page 2Ah from its page code on; empty: not supported
    Bytes m_Toc;            // READ TOC format 0 answer; empty: no disc
    Bytes m_Density;        // MODE SENSE (6) answer of page 01h; empty: refused
    std::vector<Bytes> m_Attention;
    std::vector<Bytes> m_Cdbs;   // every CDB the drive got

    static void Put(sg_io_hdr_t* h, const Bytes& data)
    {
        const size_t n = std::min<size_t>(data.size(), h->dxfer_len);
        std::copy(data.begin(), data.begin() + n, static_cast<uint8_t*>(h->dxferp));
        h->resid = static_cast<int>(h->dxfer_len - n);
    }
    static void Refuse(sg_io_hdr_t* h, uint8_t key, uint8_t asc, uint8_t ascq)
    {
        Bytes sense(18, 0);
        sense[0] = 0x70;
        sense[2] = key;
        sense[7] = 10;
        sense[12] = asc;
        sense[13] = ascq;
        Refuse(h, sense);
    }
    static void Refuse(sg_io_hdr_t* h, const Bytes& sense)
    {
        const size_t n = std::min<size_t>(sense.size(), h->mx_sb_len);
        std::copy(sense.begin(), sense.begin() + n, h->sbp);
        h->sb_len_wr = static_cast<unsigned char>(n);
        h->status = 0x02;
        h->masked_status = 0x01;
        h->driver_status = 0x08;   // DRIVER_SENSE
        h->resid = static_cast<int>(h->dxfer_len);
    }
    // MODE SENSE (6) and (10) of page 2Ah: header, no block descriptor, page.
    Bytes ModeSense(bool ten) const
    {
        Bytes out(ten ? 8 : 4, 0);
        out.insert(out.end(), m_Page2A.begin(), m_Page2A.end());
        const size_t length = out.size() - (ten ? 2 : 1);
        if (ten) {
            out[0] = uint8_t(length >> 8);
            out[1] = uint8_t(length);
        } else {
            out[0] = uint8_t(length);
        }
        return out;
    }
    std::mutex m_Mutex;   // the layer's worker and a digital play's sound thread both ask

    int Answer(sg_io_hdr_t* h)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const Bytes cdb(h->cmdp, h->cmdp + h->cmd_len);
        m_Cdbs.push_back(cdb);
        const uint8_t op = cdb[0];
        if (op == 0x12) {   // INQUIRY answers even with a unit attention pending
            if (cdb[1] & 1)
                Refuse(h, 0x05, 0x24, 0x00);
            else
                Put(h, m_Inquiry);
            return 0;
        }
        if (!m_Attention.empty()) {
            Refuse(h, m_Attention.front());
            m_Attention.erase(m_Attention.begin());
            return 0;
        }
        const bool modeSense = op == 0x1A || op == 0x5A;
        if (op == 0x00 && !m_Toc.empty())
            return 0;
        if (op == 0x00 || (op == 0x43 && m_Toc.empty()))
            Refuse(h, 0x02, 0x3A, 0x00);
        else if (op == 0x43)
            Put(h, m_Toc);
        else if (modeSense && (cdb[2] & 0x3F) == 0x2A && !m_Page2A.empty())
            Put(h, ModeSense(op == 0x5A));
        else if (op == 0x1A && (cdb[2] & 0x3F) == 0x01 && !m_Density.empty())
            Put(h, m_Density);
        else if (modeSense)
            Refuse(h, 0x05, 0x24, 0x00);   // a page the drive does not have
        else
            Refuse(h, 0x05, 0x20, 0x00);
        return 0;
    }
};
