#include "aspi/virtual/Config.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <strings.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "aspi/linux/SgAdapter.h"
#include "aspi/virtual/VirtualHost.h"
#include "platform/AsciiText.h"

namespace aspi {

namespace {

std::string Trim(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::string Lower(std::string s) { return platform::AsciiLower(std::move(s)); }

struct Section {
    std::string m_Name;
    std::vector<std::pair<std::string, std::string>> m_Keys;   // key as written, value
    int m_Line = 0;
};

// Lines it cannot use are reported with the file's name and the line number.
std::vector<Section> ParseIni(const std::string& text, const std::string& fileName)
{
    std::vector<Section> sections;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto report = [&](const std::string& why) {
        AddMessage(fileName + ", line " + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
            line.erase(0, 3);   // a UTF-8 byte-order mark, as some editors write it
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const size_t close = line.find(']');
            const std::string name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            if (close == std::string::npos)
                report("\"" + line + "\" has no closing \"]\"; read as [" + name + "]");
            sections.push_back({name, {}, number});
            continue;
        }
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            report("\"" + line + "\" is not KEY=VALUE; ignored");
            continue;
        }
        if (sections.empty()) {
            report("\"" + line + "\" comes before any [section]; ignored");
            continue;
        }
        std::string value = line.substr(eq + 1);
        for (size_t i = 1; i < value.size(); ++i)   // a comment after the value
            if ((value[i] == ';' || value[i] == '#') && (value[i - 1] == ' ' || value[i - 1] == '\t')) {
                value.resize(i);
                break;
            }
        value = Trim(value);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        sections.back().m_Keys.emplace_back(Trim(line.substr(0, eq)), value);
    }
    return sections;
}

bool ParseLong(const std::string& text, long* out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (errno || !end || *end)
        return false;
    *out = v;
    return true;
}

bool ParseBool(const std::string& text, bool* out)
{
    const std::string t = Lower(text);
    if (t == "1" || t == "yes" || t == "true" || t == "on")
        return *out = true, true;
    if (t == "0" || t == "no" || t == "false" || t == "off")
        return *out = false, true;
    return false;
}

bool ParseHexByte(const std::string& text, uint8_t* out)
{
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 16);
    if (text.empty() || !end || *end || v < 0 || v > 255)
        return false;
    *out = static_cast<uint8_t>(v);
    return true;
}

std::vector<std::string> Split(const std::string& text, const char* separators)
{
    return platform::SplitFields(text, separators);
}

// "FIRST[-LAST] KEY/ASC/ASCQ [ATTEMPTS]"
bool ParseReadError(const std::string& text, CReadError* e)
{
    const std::vector<std::string> parts = Split(text, " \t,");
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    const std::vector<std::string> range = Split(parts[0], "-");
    long first = 0, last = 0;
    if (range.empty() || range.size() > 2 || !ParseLong(range[0], &first) || first < 0)
        return false;
    last = first;
    if (range.size() == 2 && (!ParseLong(range[1], &last) || last < first))
        return false;
    const std::vector<std::string> sense = Split(parts[1], "/");
    if (sense.size() != 3 || !ParseHexByte(sense[0], &e->m_Key) || !ParseHexByte(sense[1], &e->m_Asc)
        || !ParseHexByte(sense[2], &e->m_Ascq) || e->m_Key > 0x0F)
        return false;
    long attempts = 0;
    if (parts.size() == 3 && (!ParseLong(parts[2], &attempts) || attempts < 0))
        return false;
    e->m_First = static_cast<uint32_t>(first);
    e->m_Last = static_cast<uint32_t>(last);
    e->m_Attempts = static_cast<int>(attempts);
    return true;
}

// "FIRST[-LAST]"
bool ParseBlockRange(const std::string& text, CBlockRange* r)
{
    const std::vector<std::string> range = Split(text, "-");
    long first = 0, last = 0;
    if (range.empty() || range.size() > 2 || !ParseLong(range[0], &first) || first < 0 || first > long(UINT32_MAX))
        return false;
    last = first;
    if (range.size() == 2 && (!ParseLong(range[1], &last) || last < first || last > long(UINT32_MAX)))
        return false;
    r->m_First = static_cast<uint32_t>(first);
    r->m_Last = static_cast<uint32_t>(last);
    return true;
}

// "FIRST[-LAST] RATE", the rate a probability from 0 to 1
bool ParseDamage(const std::string& text, CDamage* d)
{
    const std::vector<std::string> parts = Split(text, " \t,");
    CBlockRange r;
    if (parts.size() != 2 || !ParseBlockRange(parts[0], &r))
        return false;
    char* end = nullptr;
    const double rate = std::strtod(parts[1].c_str(), &end);
    if (!end || *end || !std::isfinite(rate) || rate <= 0 || rate > 1)
        return false;
    *d = {r.m_First, r.m_Last, rate};
    return true;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

class CDriveBuilder {
public:
    CDriveBuilder(const std::string& file, const Section& s, const std::string& folder)
        : m_file(file), m_section(s), m_folder(folder)
    {
    }

    // nullptr when the drive is disabled
    DrivePtr Build()
    {
        bool enabled = true;
        if (const std::string* v = Find("enabled"); v && !ParseBool(*v, &enabled))
            Bad(KeyName("enabled"), *v, "is not 0 or 1");
        if (!enabled)
            return nullptr;
        if (const std::string* v = Find("personality")) {
            bool known = false;
            m_personality = PersonalityPreset(*v, &known);
            if (!known)
                Bad(KeyName("personality"), *v, "is not one of MMC, ATAPI, SONY, NEC, TOSHIBA, PHILIPS, PHILIPS2, YAMAHA; using MMC");
        }
        for (const auto& [key, value] : m_section.m_Keys)
            Apply(Lower(key), key, value);
        DiscPtr disc = MakeDemoDisc(false);
        if (const std::string* v = Find("image"))
            disc = Image(*v);
        auto drive = std::make_shared<CVirtualDrive>(disc, m_personality, m_faults);
        drive->SetSound(m_sound);
        return drive;
    }

private:
    const std::string* Find(const char* key) const
    {
        for (const auto& kv : m_section.m_Keys)
            if (Lower(kv.first) == key)
                return &kv.second;
        return nullptr;
    }
    std::string KeyName(const char* key) const
    {
        for (const auto& kv : m_section.m_Keys)
            if (Lower(kv.first) == key)
                return kv.first;
        return key;
    }

public:
    // What Build found wrong, for the drive's place once it has one.
    const std::vector<std::string>& Notes() const { return m_notes; }

private:
    void Bad(const std::string& key, const std::string& value, const std::string& why)
    {
        m_notes.push_back(m_file + ", [" + m_section.m_Name + "] " + key + "=" + value + ": " + why);
    }

    DiscPtr Image(const std::string& value)
    {
        const std::string v = Lower(value);
        if (v == "demo")
            return MakeDemoDisc(false);
        if (v == "demo+data" || v == "demo-enhanced")
            return MakeDemoDisc(true);
        if (v == "none" || v.empty())
            return nullptr;
        if (v.compare(0, 10, "generated:") == 0) {
            const std::vector<std::string> p = Split(value.substr(10), ":");
            long tracks = 0, seconds = 0, data = 0;
            if ((p.size() == 2 || p.size() == 3) && ParseLong(p[0], &tracks) && ParseLong(p[1], &seconds)
                && (p.size() == 2 || ParseLong(p[2], &data)) && tracks >= 1 && seconds >= 1 && data >= 0) {
                // no larger than a real disc
                const auto blocks = [](long s) { return s > long(UINT64_MAX / 75) ? UINT64_MAX : uint64_t(s) * 75; };
                const std::string problem = GeneratedDiscProblem(tracks, blocks(seconds), blocks(data));
                if (problem.empty())
                    return MakeGeneratedDisc(static_cast<int>(tracks), static_cast<uint32_t>(blocks(seconds)),
                                             static_cast<uint32_t>(blocks(data)));
                Bad(KeyName("image"), value, problem + "; the tray stays empty");
                return nullptr;
            }
            Bad(KeyName("image"), value, "is not generated:TRACKS:SECONDS[:DATASECONDS]; the tray stays empty");
            return nullptr;
        }
        std::string path = value;
        if (path.compare(0, 2, "~/") == 0 && std::getenv("HOME"))
            path = std::string(std::getenv("HOME")) + path.substr(1);
        else if (path[0] != '/')
            path = m_folder + path;
        std::string error;
        DiscPtr disc = LoadCueSheet(path, &error);
        if (!disc)
            Bad(KeyName("image"), value, error + "; the tray stays empty");
        else if (!error.empty())
            Bad(KeyName("image"), value, error);   // loaded, with something to say
        return disc;
    }

    void Apply(const std::string& key, const std::string& written, const std::string& value)
    {
        CPersonality& p = m_personality;
        long n = 0;
        bool b = false;
        auto text = [&](std::string& field, size_t width) {
            if (value.size() > width)
                Bad(written, value, "is longer than " + std::to_string(width) + " characters; cut");
            field = value.substr(0, width);
        };
        auto flag = [&](bool& field) {
            if (ParseBool(value, &b))
                field = b;
            else
                Bad(written, value, "is not 0 or 1");
        };
        auto number = [&](long lo, long hi) {
            if (ParseLong(value, &n) && n >= lo && n <= hi)
                return true;
            Bad(written, value, "is not a number from " + std::to_string(lo) + " to " + std::to_string(hi));
            return false;
        };
        if (key == "enabled" || key == "personality" || key == "image") {
        } else if (key == "vendor") {
            text(p.m_Vendor, 8);
        } else if (key == "product") {
            text(p.m_Product, 16);
        } else if (key == "revision") {
            text(p.m_Revision, 4);
        } else if (key == "ansiversion") {
            if (number(0, 7))
                p.m_AnsiVersion = static_cast<uint8_t>(n);
        } else if (key == "readcommands") {
            CPersonality q = p;
            q.m_ReadBE = q.m_ReadD4 = q.m_ReadD8 = q.m_Read10 = false;
            for (const std::string& c : Split(Lower(value), " ,\t")) {
                if (c == "be")
                    q.m_ReadBE = true;
                else if (c == "d4")
                    q.m_ReadD4 = true;
                else if (c == "d8")
                    q.m_ReadD8 = true;
                else if (c == "28" || c == "read10")
                    q.m_Read10 = true;
                else
                    return Bad(written, value, "names a read command other than BE, D8, D4 or 28; kept as it was");
            }
            p = q;
        } else if (key == "byteswap") {
            flag(p.m_ByteSwap);
        } else if (key == "audiodensity") {
            if (number(0, 255))
                p.m_AudioDensity = static_cast<uint8_t>(n);
        } else if (key == "capabilities") {
            flag(p.m_HasCapabilities);
        } else if (key == "cdrread") {
            flag(p.m_CdrRead);
        } else if (key == "cddacommands") {
            flag(p.m_CddaCommands);
        } else if (key == "streamaccurate") {
            flag(p.m_StreamAccurate);
        } else if (key == "maxspeed") {
            if (number(176, 65534))
                p.m_MaxSpeedKBs = static_cast<uint16_t>(n);
        } else if (key == "atapiquirk") {
            flag(p.m_AtapiQuirk);
        } else if (key.compare(0, 9, "readerror") == 0) {
            CReadError e;
            if (ParseReadError(value, &e))
                m_faults.m_ReadErrors.push_back(e);
            else
                Bad(written, value, "is not FIRST[-LAST] KEY/ASC/ASCQ [ATTEMPTS], e.g. 1000-1010 03/11/05 2; ignored");
        } else if (key == "becomingready") {
            if (number(0, 600000))
                m_faults.m_BecomingReadyMs = static_cast<uint32_t>(n);
        } else if (key == "nomedium") {
            flag(m_faults.m_NoMedium);
        } else if (key == "nevercomplete") {
            if (Trim(value) == "*") {
                m_faults.m_NeverCompleteAll = true;
                return;
            }
            std::vector<uint8_t> ops;
            for (const std::string& c : Split(value, " ,\t")) {
                uint8_t op = 0;
                if (!ParseHexByte(c, &op))
                    return Bad(written, value, "is not * or a list of opcodes in hex (such as 28 BE); ignored");
                ops.push_back(op);
            }
            m_faults.m_NeverComplete = ops;
        } else if (key == "readoffset") {
            if (number(-kMaxReadOffset, kMaxReadOffset))
                m_faults.m_ReadOffset = static_cast<int32_t>(n);
        } else if (key == "overread") {
            flag(m_faults.m_Overread);
        } else if (key == "cache") {
            if (number(0, 100000))
                m_faults.m_Cache = static_cast<uint32_t>(n);
        } else if (key == "c2") {
            if (number(0, 2))
                m_faults.m_C2 = static_cast<C2Pointers>(n);
        } else if (key.compare(0, 6, "damage") == 0) {
            CDamage d;
            if (ParseDamage(value, &d))
                m_faults.m_Damage.push_back(d);
            else
                Bad(written, value, "is not FIRST[-LAST] RATE with a rate above 0 and at most 1, e.g. 1000-1010 0.001; ignored");
        } else if (key.compare(0, 7, "scratch") == 0) {
            CBlockRange r;
            if (ParseBlockRange(value, &r))
                m_faults.m_Scratch.push_back(r);
            else
                Bad(written, value, "is not FIRST[-LAST], e.g. 1000-1010; ignored");
        } else if (key == "sound") {
            flag(m_sound);
        } else if (key == "speedlimit") {
            char* end = nullptr;
            const double f = std::strtod(value.c_str(), &end);
            // a factor near 0 would make a read's delay larger than any time
            if (value.empty() || *end || !std::isfinite(f) || (f != 0 && (f < 0.1 || f > 100)))
                Bad(written, value, "is not a speed factor from 0.1 to 100 (0: no limit)");
            else
                m_faults.m_SpeedLimit = f;
        } else {
            Bad(written, value, "is not a known setting; ignored");
        }
    }

    std::string m_file;
    const Section& m_section;
    std::string m_folder;
    CPersonality m_personality;
    CFaults m_faults;
    std::vector<std::string> m_notes;
    bool m_sound = true;   // plays are heard through the sound server
};

// "Drive3" gives 3; 0 for a name that is not Drive and a number.
int DriveNumber(const std::string& name)
{
    if (name.size() < 6 || strncasecmp(name.c_str(), "Drive", 5) != 0
        || name.find_first_not_of("0123456789", 5) != std::string::npos || name.size() > 8)
        return 0;
    return std::atoi(name.c_str() + 5);
}

} // namespace

std::string VirtualDrivesIniPath()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"))
        base = std::string(home) + "/.config";
    else
        base = ".config";
    return base + "/BRELLWICK/virtual-drives.ini";
}

std::shared_ptr<CVirtualAdapter> VirtualAdapterFromIni(const std::string& text, const std::string& folder,
                                                       const std::string& fileName)
{
    auto adapter = std::make_shared<CVirtualAdapter>("VIRTUAL");
    int drives = 0;
    bool all = true;
    if (Trim(text).empty())
        AddMessage(fileName + " is empty: no virtual drives (without the file there is the demo drive)", adapter, -1, -1);
    for (const Section& s : ParseIni(text, fileName)) {
        const std::string where = fileName + ", line " + std::to_string(s.m_Line) + ", [" + s.m_Name + "]";
        if (strcasecmp(s.m_Name.c_str(), "VirtualDrives") == 0) {
            for (const auto& [key, value] : s.m_Keys)
                if (Lower(key) == "enabled" && !ParseBool(value, &all))
                    AddMessage(fileName + ", [" + s.m_Name + "] " + key + "=" + value + ": is not 0 or 1", adapter, -1, -1);
            continue;
        }
        if (strncasecmp(s.m_Name.c_str(), "Drive", 5) != 0) {
            AddMessage(fileName + ", [" + s.m_Name + "]: not a drive section (name drives [Drive1], [Drive2], ...); ignored",
                       adapter, -1, -1);
            continue;
        }
        const int number = DriveNumber(s.m_Name);
        if (number < 1 || number > 8) {
            AddMessage(where + ": drives are [Drive1] to [Drive8]; ignored", adapter, -1, -1);
            continue;
        }
        CDriveBuilder builder(fileName, s, folder);
        DrivePtr drive = builder.Build();
        const bool fits = drive && drives < 8;
        for (const std::string& note : builder.Notes())
            AddMessage(note, adapter, fits ? drives : -1, fits ? 0 : -1);
        if (!drive)
            continue;
        if (!fits) {
            AddMessage(where + ": only 8 virtual drives fit on the host adapter; ignored", adapter, -1, -1);
            continue;
        }
        adapter->Attach(static_cast<uint8_t>(drives++), 0, drive);
    }
    if (!all || drives == 0)
        return nullptr;
    return adapter;
}

std::shared_ptr<CVirtualAdapter> VirtualAdapterFromFile(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // no configuration: the embedded default, one drive with the demo disc
        auto adapter = std::make_shared<CVirtualAdapter>("VIRTUAL");
        auto drive = std::make_shared<CVirtualDrive>(MakeDemoDisc(false), CPersonality(), CFaults());
        drive->SetSound(true);
        adapter->Attach(0, 0, drive);
        return adapter;
    }
    // Checked before anything is read: a pipe would wait for a writer, and a
    // device might never end. O_NONBLOCK keeps the open itself from waiting.
    if (!S_ISREG(st.st_mode)) {
        AddMessage(path + " is not a regular file; no virtual drives");
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat opened {};
    if (fd >= 0 && (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))) {
        ::close(fd);
        AddMessage(path + " is not a regular file; no virtual drives");
        return nullptr;
    }
    std::string text;
    bool read = fd >= 0;
    for (char buf[8192]; read;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            read = false;
        else
            text.append(buf, static_cast<size_t>(n));
    }
    if (fd >= 0)
        ::close(fd);
    if (!read) {
        AddMessage("cannot read " + path + "; no virtual drives");
        return nullptr;
    }
    return VirtualAdapterFromIni(text, FolderOf(path), path);
}

std::vector<AdapterPtr> BuildAdapters(std::shared_ptr<ILinuxSystem> sys, const std::string& iniPath)
{
    std::vector<AdapterPtr> adapters;
    if (sys)
        adapters = ScanLinuxAdapters(std::move(sys));
    if (auto v = VirtualAdapterFromFile(iniPath))
        adapters.push_back(v);
    return adapters;
}

std::vector<AdapterPtr> BuildDefaultAdapters() { return BuildAdapters(RealLinuxSystem(), VirtualDrivesIniPath()); }

} // namespace aspi
