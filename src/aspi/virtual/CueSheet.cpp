// .cue sheets with their .bin files: reading into a disc image, and writing
// a disc image back out.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "aspi/virtual/CdTextPacks.h"
#include "aspi/virtual/CueFiles.h"
#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/FlacSource.h"
#include "aspi/virtual/Frames.h"
#include "aspi/virtual/VirtualHost.h"
#include "platform/OutputFile.h"

namespace aspi {

namespace {

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Splits a line into words; a word in double quotes may hold blanks.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        std::string w;
        if (line[i] == '"') {
            const size_t close = line.find('"', i + 1);
            const size_t end = close == std::string::npos ? line.size() : close;
            w = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                w += line[i++];
        }
        words.push_back(w);
    }
    return words;
}

// mm:ss:ff in blocks, or -1.
long ParseMsf(const std::string& text)
{
    unsigned m = 0, s = 0, f = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%u:%u:%u%c", &m, &s, &f, &tail) != 3 || s > 59 || f > 74 || m > 99)
        return -1;
    return static_cast<long>(MsfFrames(m, s, f));
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The audio of a RIFF WAVE file: where its data chunk starts and how many
// bytes it holds. Only 44.1 kHz 16-bit stereo PCM is audio a disc can hold.
bool WaveData(const CFileSource& file, const std::string& name, uint64_t& offset, uint64_t& bytes, std::string& why)
{
    uint8_t head[12];
    if (file.Size() < 12 || !file.Read(0, 12, head) || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        why = name + " is not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false;
    for (uint64_t at = 12; at + 8 <= file.Size();) {
        uint8_t chunk[8];
        if (!file.Read(at, 8, chunk))
            break;
        const uint32_t length = Le32(chunk + 4);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (length < 16 || !file.Read(at + 8, 16, fmt))
                break;
            if (Le16(fmt) != 1 || Le16(fmt + 2) != 2 || Le32(fmt + 4) != 44100 || Le16(fmt + 14) != 16) {
                why = name + " is not 44.1 kHz 16-bit stereo PCM, the only audio a disc holds";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                break;
            offset = at + 8;
            bytes = std::min<uint64_t>(length, file.Size() - offset);
            return true;
        }
        at += 8 + uint64_t(length) + (length & 1);
    }
    why = name + " has no format and data chunk";
    return false;
}

class CCueReader {
public:
    CCueReader(const std::string& path) : m_path(path), m_disc(std::make_shared<CDiscImage>()) {}

    DiscPtr Read(std::string* error)
    {
        struct stat st {};
        if (::stat(m_path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            *error = m_path + " is not a regular file";
            return nullptr;
        }
        std::ifstream in(m_path, std::ios::binary);
        if (!in) {
            *error = "cannot open " + m_path;
            return nullptr;
        }
        // A binary file (a .bin given by mistake) is refused before any of it
        // is taken for a command.
        std::string head(64 * 1024, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<size_t>(in.gcount()));
        head.erase(std::remove(head.begin(), head.end(), '\n'), head.end());
        if (IsBinary(head)) {
            m_error = "not a cue sheet (it holds binary data)";
            return Fail(error);
        }
        in.clear();
        in.seekg(0);
        std::string line;
        while (GetLine(in, line)) {
            ++m_line;
            if (m_line == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
                line.erase(0, 3);
            if (IsBinary(line)) {
                m_line = 0;
                Error("not a cue sheet (it holds binary data)");
                return Fail(error);
            }
            if (!Line(Words(line)))
                return Fail(error);
        }
        if (!CloseFile() || !Finish())
            return Fail(error);
        // loaded: what it had to leave out, or nothing
        error->clear();
        for (const std::string& note : m_notes)
            *error += (error->empty() ? "" : "; ") + note;
        return m_disc;
    }

private:
    // One line, ended by LF, CR LF or a lone CR (old Mac files).
    static bool GetLine(std::istream& in, std::string& line)
    {
        line.clear();
        int c = 0;
        while ((c = in.get()) != EOF) {
            if (c == '\n')
                return true;
            if (c == '\r') {
                if (in.peek() == '\n')
                    in.get();
                return true;
            }
            line += static_cast<char>(c);
        }
        return !line.empty();
    }

    // Control characters other than tab and line ends (and the old end-of-file mark).
    static bool IsBinary(const std::string& line)
    {
        for (const char c : line) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 && u != '\t' && u != '\r' && u != 0x1A)
                return true;
        }
        return false;
    }

    DiscPtr Fail(std::string* error)
    {
        *error = m_path + (m_line ? ", line " + std::to_string(m_line) : std::string()) + ": " + m_error;
        return nullptr;
    }
    bool Error(const std::string& text)
    {
        m_error = text;
        return false;
    }

    bool Line(const std::vector<std::string>& w)
    {
        if (w.empty())
            return true;
        const std::string key = Upper(w[0]);
        if (key == "TITLE" || key == "PERFORMER")
            return CdText(key, w);
        if (key == "REM")
            return Remark(w);
        if (key == "SONGWRITER" || key == "CDTEXTFILE")
            return true;
        if (key == "FILE")
            return File(w);
        if (key == "TRACK")
            return Track(w);
        if (key == "INDEX")
            return Index(w);
        if (key == "PREGAP")
            return Pregap(w);
        if (key == "FLAGS")
            return Flags(w);
        if (key == "CATALOG") {
            if (w.size() != 2 || w[1].size() != 13)
                return Error("CATALOG needs a 13-digit number");
            m_disc->m_Catalog = w[1];
            return true;
        }
        if (key == "ISRC") {
            if (!m_track || w.size() != 2 || w[1].size() != 12)
                return Error("ISRC needs a track and a 12-character code");
            m_disc->m_Tracks.back().m_Isrc = w[1];
            return true;
        }
        if (key == "POSTGAP")
            return Error("POSTGAP is not supported");
        return Error("unknown command \"" + w[0] + "\"");
    }

    // REM lines are comments, but "REM SESSION 02" (and later) starts a
    // session: its first track follows the gap between two sessions.
    bool Remark(const std::vector<std::string>& w)
    {
        if (w.size() >= 3 && Upper(w[1]) == "SESSION" && std::atoi(w[2].c_str()) >= 2 && !m_disc->m_Tracks.empty())
            m_sessionPending = true;
        // "REM LENGTH mm:ss:ff" in a data track no file holds: its blocks
        if (w.size() == 3 && Upper(w[1]) == "LENGTH" && m_placeholder && ParseMsf(w[2]) > 0)
            m_pending.back().length = static_cast<uint32_t>(ParseMsf(w[2]));
        return true;
    }

    // TITLE and PERFORMER: the disc's before the first TRACK, else the
    // track's. The words after the keyword are the text (quoted or not).
    bool CdText(const std::string& key, const std::vector<std::string>& w)
    {
        std::string text;
        for (size_t i = 1; i < w.size(); ++i)
            text += (i > 1 ? " " : "") + w[i];
        text = ToUtf8(text);
        if (m_track) {
            CDiscTrack& t = m_disc->m_Tracks.back();
            (key == "TITLE" ? t.m_Title : t.m_Performer) = text;
        } else {
            (key == "TITLE" ? m_disc->m_Title : m_disc->m_Performer) = text;
        }
        return true;
    }

    bool File(const std::vector<std::string>& w)
    {
        if (w.size() != 3)
            return Error("FILE needs a file name and a type");
        const bool wave = Upper(w[2]) == "WAVE";
        if (Upper(w[2]) != "BINARY" && !wave)
            return Error("file type " + w[2] + " is not supported (BINARY or WAVE)");
        if (!CloseFile())
            return false;
        PlacePlaceholders();
        std::string name = w[1];
        const std::string path = FindSheetFile(FolderOf(m_path), name);
        std::string why;
        uint64_t bytes = 0;
        m_fileBase = 0;
        // Other rippers name a FLAC file WAVE too: what it holds decides.
        if (wave && CFlacSource::LooksLikeFlac(path)) {
            auto flac = CFlacSource::Open(path, name, &why);
            if (!flac)
                return Error(why);
            bytes = flac->Size();
            m_file = std::move(flac);
        } else {
            auto file = CFileSource::Open(path, &why);
            if (!file)
                return Error(why);
            bytes = file->Size();
            if (wave && !WaveData(*file, name, m_fileBase, bytes, why))
                return Error(why);
            m_file = std::move(file);
        }
        m_fileName = name;
        m_fileWave = wave;
        m_fileBytes = bytes;
        m_fileStride = 0;   // known with the file's first track
        m_blocks = m_file;
        m_fileBlocks = 0;
        m_fileDisc = m_discEnd;
        m_runStart = 0;
        m_lastIndex = 0;   // index times count from the start of each file
        m_fileIndexed = m_trackInFile = false;
        return true;
    }

    // The file's blocks of `stride` bytes each (2352 but for the data tracks
    // stored with fewer), fixed by its first track.
    bool SetStride(uint32_t stride, uint8_t mode)
    {
        if (m_fileStride)
            return m_fileStride == stride || Error(m_fileName + " holds tracks of different block sizes");
        m_fileStride = stride;
        m_fileBlocks = static_cast<uint32_t>(std::min<uint64_t>(m_fileBytes / stride, 0xFFFFFFu));
        if (const uint64_t over = m_fileBytes % stride)
            m_notes.push_back(m_fileName + " is not a whole number of " + std::to_string(stride) + "-byte blocks: its last "
                              + std::to_string(over) + " bytes are left out");
        if (stride != kBlockBytes) {
            m_blocks = std::make_shared<CCookedSource>(m_file, m_fileBase, stride, mode, m_fileDisc);
            m_fileBase = 0;   // the cooked source counts from the file's block 0
        }
        return true;
    }

    bool CloseFile()
    {
        if (!m_file)
            return true;
        if (!m_fileStride)
            SetStride(kBlockBytes, 0);
        AddRun(m_fileBlocks);
        m_discEnd = m_fileDisc + m_fileBlocks;
        m_file.reset();
        return true;
    }

    void AddRun(uint32_t upTo)
    {
        if (upTo > m_runStart)
            m_disc->m_Segments.push_back({m_fileDisc + m_runStart, upTo - m_runStart, m_blocks,
                                          m_fileBase + static_cast<uint64_t>(m_runStart) * kBlockBytes});
        m_runStart = upTo;
    }

    struct TrackMode {
        const char* name;
        uint32_t stride;   // bytes a block in the file
        uint8_t mode;      // the data mode, 0 for audio
    };
    static const TrackMode* FindMode(const std::string& name)
    {
        static const TrackMode kModes[] = {
            {"AUDIO", kBlockBytes, 0}, {"MODE1/2352", kBlockBytes, 1}, {"MODE2/2352", kBlockBytes, 2},
            {"MODE2/2336", 2336, 2},   {"MODE1/2048", 2048, 1},
        };
        for (const TrackMode& m : kModes)
            if (name == m.name)
                return &m;
        return nullptr;
    }

    bool Track(const std::vector<std::string>& w)
    {
        if (w.size() != 3)
            return Error("TRACK needs a number and a mode");
        if (m_track && !m_haveIndex1 && !Placeholder())
            return Error("track " + std::to_string(m_disc->m_Tracks.back().m_Number) + " has no INDEX 01");
        const int number = std::atoi(w[1].c_str());
        const int expected = m_disc->m_Tracks.empty() ? number : m_disc->m_Tracks.back().m_Number + 1;
        if (number < 1 || number > 99 || number != expected)
            return Error("track number " + w[1] + " is out of order");
        const TrackMode* mode = FindMode(Upper(w[2]));
        if (!mode)
            return Error("track mode " + w[2] + " is not supported (AUDIO, MODE1/2352, MODE2/2352, MODE2/2336 or MODE1/2048)");
        if (!m_file && mode->mode == 0)
            return Error("TRACK before any FILE");
        // A data track in a WAVE file or in a file of other blocks is not in that file.
        const bool elsewhere = mode->mode != 0 && (!m_file || m_fileWave || (m_fileStride && m_fileStride != mode->stride));
        if (!elsewhere && !m_fileStride && !SetStride(mode->stride, mode->mode))
            return false;
        if (!elsewhere && m_fileStride != mode->stride)
            return Error(m_fileName + " holds tracks of different block sizes");
        CDiscTrack t;
        t.m_Number = static_cast<uint8_t>(number);
        t.m_Audio = mode->mode == 0;
        t.m_Control = t.m_Audio ? 0x00 : 0x04;
        m_disc->m_Tracks.push_back(t);
        m_track = true;
        m_haveIndex0 = m_haveIndex00 = m_haveIndex1 = false;
        m_pregap = 0;
        m_newSession = m_sessionPending;
        m_sessionPending = false;
        m_trackStride = mode->stride;
        m_trackMode = mode->mode;
        m_placeholder = false;
        m_trackInFile = !elsewhere;
        if (elsewhere)
            return Placeholder();
        if (!m_pending.empty())
            return Error("track " + w[1] + " follows a data track that no file holds, without a FILE of its own");
        return true;
    }

    // The open track, a data track no file holds (a placeholder some rippers
    // write): listed where the sheet has it, unreadable (PlacePlaceholders).
    // False for an audio track.
    bool Placeholder()
    {
        const CDiscTrack& t = m_disc->m_Tracks.back();
        if (t.m_Audio)
            return false;
        if (!m_placeholder)
            m_pending.push_back({m_disc->m_Tracks.size() - 1, 0, 0, false, m_newSession});
        m_placeholder = true;
        return true;
    }

    bool Pregap(const std::vector<std::string>& w)
    {
        if (!m_track || m_haveIndex0 || m_haveIndex1)
            return Error("PREGAP belongs after TRACK and before its INDEX lines");
        const long gap = w.size() == 2 ? ParseMsf(w[1]) : -1;
        if (gap < 0)
            return Error("PREGAP needs a time mm:ss:ff");
        if (m_placeholder) {
            m_pending.back().gap = static_cast<uint32_t>(gap);
            m_pending.back().gapGiven = true;
            return true;
        }
        m_pregap = static_cast<uint32_t>(gap);
        return true;
    }

    bool Flags(const std::vector<std::string>& w)
    {
        if (!m_track)
            return Error("FLAGS before any TRACK");
        CDiscTrack& t = m_disc->m_Tracks.back();
        for (size_t i = 1; i < w.size(); ++i) {
            const std::string f = Upper(w[i]);
            if (f == "DCP")
                t.m_Control |= 0x02;
            else if (f == "PRE")
                t.m_Control |= 0x01;
            else if (f == "4CH")
                t.m_Control |= 0x08;
            else if (f != "SCMS")
                return Error("unknown flag " + w[i]);
        }
        return true;
    }

    bool Index(const std::vector<std::string>& w)
    {
        if (!m_track)
            return Error("INDEX before any TRACK");
        if (m_placeholder)
            return true;   // the times of a track no file holds mean nothing
        const long at = w.size() == 3 ? ParseMsf(w[2]) : -1;
        if (at < 0)
            return Error("INDEX needs a number and a time mm:ss:ff");
        if (!m_fileStride && !SetStride(m_trackStride, m_trackMode))   // a track that goes on in a new file
            return false;
        const bool digits = !w[1].empty() && w[1].find_first_not_of("0123456789") == std::string::npos;
        const int number = digits ? std::atoi(w[1].c_str()) : -1;
        if (number < 0 || number > 99)
            return Error("index number " + w[1] + " is out of range");
        const auto pos = static_cast<uint32_t>(at);
        if (pos >= m_fileBlocks && !m_haveIndex1 && Placeholder())
            return true;
        if (pos >= m_fileBlocks)
            return Error("INDEX " + w[1] + " " + w[2] + " lies beyond the end of the file");
        if (pos < m_lastIndex)
            return Error("INDEX " + w[1] + " " + w[2] + " goes backwards");
        const std::string line = "INDEX " + w[1];
        // The blocks of a file before the INDEX 01 of its first track are
        // that track's pregap, as if INDEX 00 were at the file's start:
        // before track 1 no track holds them, and a file of its own is
        // that track's, pregap and all.
        if (number == 1 && pos > 0 && m_trackInFile && !m_fileIndexed && !Place(0, 0, line))
            return false;
        return Place(number, pos, line);
    }

    // An index of the open track at block pos of the file.
    bool Place(int number, uint32_t pos, const std::string& line)
    {
        CDiscTrack& t = m_disc->m_Tracks.back();
        bool silenceBefore = false;
        if (m_newSession && !m_haveIndex0 && !m_haveIndex1)
            m_pregap = std::max(m_pregap, kSessionGap);   // the gap between the sessions, as a PREGAP
        if (!m_haveIndex0 && !m_haveIndex1 && m_pregap) {
            // silence that no file holds goes in before this point of the file
            AddRun(pos);
            m_disc->m_Segments.push_back({m_fileDisc + pos, m_pregap, nullptr, 0});
            m_fileDisc += m_pregap;
            t.m_Index0 = m_fileDisc + pos - m_pregap;
            t.m_PregapStored = false;
            m_haveIndex0 = true;
            silenceBefore = true;
        }
        if (number == 0) {
            if (m_haveIndex00 || m_haveIndex1 || (m_haveIndex0 && !silenceBefore))
                return Error("INDEX 00 must come first in its track");
            if (silenceBefore)
                t.m_PregapStored = true;   // PREGAP silence, then the file's part of the pregap
            else
                t.m_Index0 = m_fileDisc + pos;
            m_haveIndex0 = m_haveIndex00 = true;
        } else if (number == 1) {
            if (m_haveIndex1)
                return Error("INDEX 01 given twice");
            t.m_Start = m_fileDisc + pos;
            if (!m_haveIndex0)
                t.m_Index0 = t.m_Start;
            m_haveIndex1 = true;
        } else if (!m_haveIndex1) {
            return Error(line + " before INDEX 01");
        } else {
            t.m_Indexes.push_back(m_fileDisc + pos);   // INDEX 02 and later
        }
        m_lastIndex = pos;
        m_fileIndexed = true;
        return true;
    }

    bool Finish()
    {
        m_line = 0;
        if (m_disc->m_Tracks.empty())
            return Error("no tracks");
        if (m_track && !m_haveIndex1 && !Placeholder())
            return Error("the last track has no INDEX 01");
        if (m_placed + m_pending.size() == m_disc->m_Tracks.size())
            return Error("no file holds any of its tracks");
        PlacePlaceholders();
        m_disc->m_LeadOut = m_discEnd;
        const auto& tracks = m_disc->m_Tracks;
        for (size_t i = 0; i < tracks.size(); ++i) {
            const uint32_t next = i + 1 < tracks.size() ? tracks[i + 1].m_Index0 : m_disc->m_LeadOut;
            if (next <= tracks[i].m_Start)
                return Error("track " + std::to_string(tracks[i].m_Number) + " is empty");
        }
        return true;
    }

    // The data tracks no file holds take their place where the sheet lists
    // them (before the next file, or at the end): after the gap between two
    // sessions when they follow audio, or after their PREGAP; as long as
    // "REM LENGTH" says, else 2 seconds.
    void PlacePlaceholders()
    {
        for (const Pending& p : m_pending) {
            CDiscTrack& t = m_disc->m_Tracks[p.index];
            t.m_Stored = false;
            const bool afterAudio = p.index > 0 && m_disc->m_Tracks[p.index - 1].m_Audio;
            uint32_t gap = p.gapGiven ? p.gap : afterAudio ? kSessionGap : 0;
            if (p.session)
                gap = std::max(gap, kSessionGap);
            if (gap)
                m_disc->m_Segments.push_back({m_discEnd, gap, nullptr, 0});
            const uint32_t length = p.length ? p.length : kPlaceholderBlocks;
            t.m_Index0 = m_discEnd;
            t.m_Start = m_discEnd + gap;
            t.m_PregapStored = gap == 0;
            m_disc->m_Segments.push_back({t.m_Start, length, std::make_shared<CUnreadableSource>(), 0});
            m_discEnd = t.m_Start + length;
            if (!p.length)
                m_notes.push_back("track " + std::to_string(t.m_Number) + " is a data track that no file holds: listed with "
                                  + std::to_string(kPlaceholderBlocks) + " blocks, unreadable");
        }
        m_placed += m_pending.size();
        m_pending.clear();
    }

    static constexpr uint32_t kPlaceholderBlocks = 150;

    std::string m_path;
    std::shared_ptr<CDiscImage> m_disc;
    std::string m_error;
    int m_line = 0;
    std::shared_ptr<const CSectorSource> m_file;
    std::shared_ptr<const CSectorSource> m_blocks;   // the file's 2352-byte blocks
    std::string m_fileName;
    uint64_t m_fileBytes = 0;
    uint32_t m_fileStride = 0;   // bytes a block in the file; 0 until its first track
    bool m_fileWave = false;
    uint32_t m_trackStride = kBlockBytes;   // of the open track
    uint8_t m_trackMode = 0;
    bool m_placeholder = false;             // the open track is one no file holds
    bool m_sessionPending = false, m_newSession = false;
    struct Pending {
        size_t index;       // into the tracks
        uint32_t length;    // 0: not given
        uint32_t gap;
        bool gapGiven;
        bool session;       // after REM SESSION 02 or later
    };
    std::vector<Pending> m_pending;   // data tracks no file holds, to be placed
    size_t m_placed = 0;
    uint32_t m_fileBlocks = 0;
    uint64_t m_fileBase = 0;     // byte offset of the file's block 0 (a WAVE file's data chunk)
    uint32_t m_fileDisc = 0;     // disc LBA of the file's block 0 (moved on by unstored pregaps)
    uint32_t m_runStart = 0;     // file block where the current run of stored blocks starts
    uint32_t m_discEnd = 0;
    uint32_t m_lastIndex = 0;
    bool m_fileIndexed = false;  // an INDEX line has fallen in the current file
    bool m_trackInFile = false;  // the open track's TRACK line follows the current FILE
    uint32_t m_pregap = 0;
    bool m_track = false;        // a TRACK of the current file is open
    bool m_haveIndex0 = false, m_haveIndex1 = false;
    bool m_haveIndex00 = false;  // an INDEX 00 line (m_haveIndex0 is also set by PREGAP)
    std::vector<std::string> m_notes;
};

// TITLE and PERFORMER lines, quoted; a double quote, which a cue sheet
// cannot hold inside its quotes, becomes a single one.
void WriteCdText(std::ostream& cue, const char* indent, const std::string& title, const std::string& performer)
{
    auto quoted = [](std::string text) {
        std::replace(text.begin(), text.end(), '"', '\'');
        std::replace(text.begin(), text.end(), '\r', ' ');
        std::replace(text.begin(), text.end(), '\n', ' ');
        return "\"" + text + "\"";
    };
    if (!title.empty())
        cue << indent << "TITLE " << quoted(title) << "\r\n";
    if (!performer.empty())
        cue << indent << "PERFORMER " << quoted(performer) << "\r\n";
}

} // namespace

// On success error holds what the reader had to leave out (empty when nothing).
DiscPtr LoadCueSheet(const std::string& cuePath, std::string* error)
{
    std::string ignored;
    CCueReader reader(cuePath);
    DiscPtr disc = reader.Read(error ? error : &ignored);
    if (disc)
        std::const_pointer_cast<CDiscImage>(disc)->m_Name = cuePath;
    return disc;
}

int WriteCueSheet(const CDiscImage& disc, const std::string& cuePath, std::string* error)
{
    std::string ignored;
    std::string& why = error ? *error : ignored;
    if (disc.m_Tracks.empty()) {
        why = "the disc has no tracks";
        return -1;
    }
    const size_t dot = cuePath.rfind('.');
    const size_t slash = cuePath.rfind('/');
    const std::string base = (dot != std::string::npos && (slash == std::string::npos || dot > slash)) ? cuePath.substr(0, dot) : cuePath;
    const std::string binPath = base + ".bin";
    const std::string binName = binPath.substr(binPath.rfind('/') == std::string::npos ? 0 : binPath.rfind('/') + 1);

    // Both files are written under temporary names and put in place only
    // when both are whole; neither ever replaces a file.
    for (const std::string& target : {cuePath, binPath})
        if (const int there = platform::CheckOutputName(target)) {
            why = target + ": " + platform::OutputErrorText(there);
            return -1;
        }
    platform::COutputFile bin;
    if (const int err = bin.Create(binPath)) {
        why = "cannot write " + binPath + ": " + platform::OutputErrorText(err);
        return -1;
    }
    int writeError = 0;
    auto writeBin = [&](const uint8_t* p, size_t n) {
        while (n > 0 && writeError == 0) {
            const ssize_t w = ::write(bin.Fd(), p, n);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                writeError = w < 0 ? errno : EIO;
            else
                p += w, n -= static_cast<size_t>(w);
        }
        return writeError == 0;
    };
    std::ostringstream cue;
    if (!disc.m_Catalog.empty())
        cue << "CATALOG " << disc.m_Catalog << "\r\n";
    WriteCdText(cue, "", disc.m_Title, disc.m_Performer);
    cue << "FILE \"" << binName << "\" BINARY\r\n";
    uint32_t fileBlock = 0;   // blocks written so far
    std::vector<uint8_t> buffer(static_cast<size_t>(64) * kBlockBytes);
    // Copies blocks [from, to) into the .bin; on failure says why.
    auto copy = [&](uint32_t from, uint32_t to) {
        for (uint32_t at = from; at < to;) {
            const uint32_t n = std::min<uint32_t>(64, to - at);
            if (!disc.ReadBlocks(at, n, buffer.data())) {
                why = "cannot read blocks " + std::to_string(at) + " to " + std::to_string(at + n - 1) + " of the disc";
                return false;
            }
            if (!writeBin(buffer.data(), size_t(n) * kBlockBytes)) {
                why = "cannot write " + binPath + ": " + platform::OutputErrorText(writeError);
                return false;
            }
            at += n;
            fileBlock += n;
        }
        return true;
    };
    auto fail = [&] {
        bin.Discard();
        return -1;
    };
    // Blocks before track 1's first index lead the file: its INDEX lines then
    // fall at the same disc addresses.
    if (!copy(0, disc.m_Tracks[0].m_Index0))
        return fail();
    for (size_t i = 0; i < disc.m_Tracks.size(); ++i) {
        const CDiscTrack& t = disc.m_Tracks[i];
        const uint32_t next = i + 1 < disc.m_Tracks.size() ? disc.m_Tracks[i + 1].m_Index0 : disc.m_LeadOut;
        char head[32];
        std::snprintf(head, sizeof head, "  TRACK %02u %s\r\n", t.m_Number, t.m_Audio ? "AUDIO" : "MODE1/2352");
        cue << head;
        std::string flags;
        if (t.m_Control & 0x02)
            flags += " DCP";
        if (t.m_Control & 0x01)
            flags += " PRE";
        if (t.m_Control & 0x08)
            flags += " 4CH";
        if (!flags.empty())
            cue << "    FLAGS" << flags << "\r\n";
        WriteCdText(cue, "    ", t.m_Title, t.m_Performer);
        if (!t.m_Isrc.empty())
            cue << "    ISRC " << t.m_Isrc << "\r\n";
        if (t.m_Start > t.m_Index0) {
            if (t.m_PregapStored) {
                cue << "    INDEX 00 " << MsfText(fileBlock) << "\r\n";
                if (!copy(t.m_Index0, t.m_Start))
                    return fail();
            } else {
                cue << "    PREGAP " << MsfText(t.m_Start - t.m_Index0) << "\r\n";
            }
        }
        cue << "    INDEX 01 " << MsfText(fileBlock) << "\r\n";
        for (size_t k = 0; k < t.m_Indexes.size(); ++k)
            if (t.m_Indexes[k] >= t.m_Start && t.m_Indexes[k] < next) {
                char line[32];
                std::snprintf(line, sizeof line, "    INDEX %02zu ", k + 2);
                cue << line << MsfText(fileBlock + t.m_Indexes[k] - t.m_Start) << "\r\n";
            }
        if (!copy(t.m_Start, next))
            return fail();
    }
    platform::COutputFile cueFile;
    const std::string text = cue.str();
    int err = cueFile.Create(cuePath);
    for (size_t done = 0; err == 0 && done < text.size();) {
        const ssize_t w = ::write(cueFile.Fd(), text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            err = w < 0 ? errno : EIO;
        else
            done += static_cast<size_t>(w);
    }
    if (err != 0) {
        why = "cannot write " + cuePath + ": " + platform::OutputErrorText(err);
        return fail();
    }
    if ((err = bin.Commit()) != 0) {
        why = "cannot write " + binPath + ": " + platform::OutputErrorText(err);
        return -1;
    }
    if ((err = cueFile.Commit()) != 0) {
        why = "cannot write " + cuePath + ": " + platform::OutputErrorText(err);
        ::unlink(binPath.c_str());   // ours, just put there: no image without its sheet
        return -1;
    }
    return 0;
}

} // namespace aspi
