#pragma once
// A disc image: the tracks as a drive reports them and the 2352-byte blocks
// from LBA 0 up to the lead-out, kept as segments over memory, files, blocks
// made when they are read (the demo and generated discs) or silence (a
// PREGAP that no file holds).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace aspi {

constexpr uint32_t kBlockBytes = 2352;
constexpr uint32_t kSessionGap = 11400;   // lead-out, lead-in and pregap before a second session

struct CDiscTrack {
    uint8_t m_Number = 1;
    bool m_Audio = true;
    uint8_t m_Control = 0;        // Q control nibble: 04h data, 02h copy permitted, 01h pre-emphasis
    uint32_t m_Index0 = 0;        // first block of the pregap (== m_Start when there is none)
    uint32_t m_Start = 0;         // INDEX 01, the address READ TOC reports
    bool m_PregapStored = true;   // false: the pregap is silence no file holds (PREGAP)
    std::vector<uint32_t> m_Indexes;   // first blocks of INDEX 02, 03, ... in order
    bool m_Stored = true;         // false: a data track no file holds (listed, never readable)
    std::string m_Isrc;
    std::string m_Title;          // CD-Text, UTF-8
    std::string m_Performer;

    // The index of a block of the track: 0 in the pregap, 1, then 2 and on.
    uint8_t IndexAt(uint32_t lba) const
    {
        if (lba < m_Start)
            return 0;
        uint8_t index = 1;
        for (uint32_t at : m_Indexes)
            if (lba >= at && index < 99)
                ++index;
        return index;
    }
};

// Bytes behind a segment. Read may be called from several threads at once
// (two drives can hold the same disc).
class CSectorSource {
public:
    virtual ~CSectorSource() = default;
    virtual bool Read(uint64_t offset, size_t bytes, uint8_t* out) const = 0;
};

class CMemorySource : public CSectorSource {
public:
    explicit CMemorySource(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    bool Read(uint64_t offset, size_t bytes, uint8_t* out) const override;
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
private:
    std::vector<uint8_t> m_bytes;
};

class CFileSource : public CSectorSource {
public:
    CFileSource(int fd, uint64_t size) : m_fd(fd), m_size(size) {}
    ~CFileSource() override;
    static std::shared_ptr<CFileSource> Open(const std::string& path, std::string* error);
    bool Read(uint64_t offset, size_t bytes, uint8_t* out) const override;
    uint64_t Size() const { return m_size; }
private:
    int m_fd;
    uint64_t m_size;
};

class CDiscImage {
public:
    struct Segment {
        uint32_t m_Lba = 0;
        uint32_t m_Count = 0;
        std::shared_ptr<const CSectorSource> m_Source;   // nullptr: zero bytes
        uint64_t m_Offset = 0;                           // byte offset of m_Lba in the source
    };

    std::vector<CDiscTrack> m_Tracks;
    uint32_t m_LeadOut = 0;
    std::string m_Catalog;            // media catalogue number, 13 digits or empty
    std::string m_Title;              // CD-Text of the disc, UTF-8
    std::string m_Performer;
    std::string m_Name;               // where it came from: the .cue file, or what made it
    std::vector<Segment> m_Segments;  // in LBA order, covering 0 .. m_LeadOut

    // Copies the raw blocks [lba, lba + count) into out (count * 2352 bytes),
    // straight from their sources; false when they are past the lead-out or
    // a source could not be read. Safe to call from any thread.
    bool ReadBlocks(uint32_t lba, uint32_t count, uint8_t* out) const;
    // Index into m_Tracks of the track a block belongs to (its pregap
    // included), or -1 before the first track.
    int TrackAt(uint32_t lba) const;
    bool IsAudio(uint32_t lba) const;
    // The first block of [lba, lba + count) that is not audio (audio true) or
    // not data, or lba + count when there is none.
    uint32_t FirstOfOtherKind(uint32_t lba, uint32_t count, bool audio) const;
    // Sessions: a data track after the session gap starts a second one.
    int LastSessionFirstTrack() const;
};

// Raw mode-1 data block for the given LBA (sync, header, user data text).
void FillDataBlock(uint32_t lba, const std::string& label, uint8_t* out);

} // namespace aspi
