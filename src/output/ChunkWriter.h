#pragma once
// Chunk-level RIFF writing over a file descriptor: a chunk is created with a
// provisional size, and closing it writes its true size and pads an odd
// size with one zero byte. All calls return 0 or the errno of the failure.
// A write that fails leaves nothing behind: the bytes it did get into the
// file (a short write on a full disk) are cut off again, so the file always
// ends at Position(). Nothing is written beyond what 32-bit RIFF sizes can
// describe (EFBIG).
//
// Bulk data (a WAV file's audio) is gathered instead: WriteGathered keeps it
// in memory and writes it in pieces that end at multiples of kGatherBytes in
// the file, the writes a file system takes fastest. 256 KiB: whole runs of
// pages for the file system, yet no page-cache blocks of a megabyte and more,
// which a virtual machine that hands free memory back to its host has to get
// back first (1 MiB pieces cost five times as much there). A piece that fails is
// taken back to the end of the last gathered call the file holds whole, and
// from then on every gathered write fails with the same error.
#include <cstdint>
#include <cstddef>
#include <vector>

namespace output {

// The end of the largest RIFF file: its 8-byte header and a 32-bit size.
constexpr uint64_t kMaxRiffFileLength = 8 + uint64_t(UINT32_MAX);

struct RiffChunk {
    char id[4] = {};
    uint32_t size = 0;       // the size field's value
    char type[4] = {};       // form or list type (RIFF, LIST)
    uint64_t dataOffset = 0; // file offset of the chunk's data (its type, for RIFF and LIST)
    bool dirty = false;      // the size field must be written on closing
};

class CChunkWriter {
public:
    static constexpr size_t kGatherBytes = size_t(1) << 18;
    // Every this many bytes of gathered writes, their writeback to the disk
    // is started: the disk works while the drive reads, and the file's sync
    // at its end waits for the last piece only.
    static constexpr uint64_t kWritebackBytes = uint64_t(2) << 20;

    explicit CChunkWriter(int fd = -1) : m_fd(fd) {}
    void Attach(int fd, uint64_t position = 0);
    int Fd() const { return m_fd; }

    // type: four characters for "RIFF" and "LIST" chunks, else nullptr.
    // These calls expect nothing gathered (Flush first).
    int CreateChunk(RiffChunk& ck, const char id[4], uint32_t size, const char* type = nullptr);
    int Write(const void* data, size_t n);
    int Ascend(RiffChunk& ck);

    int WriteGathered(const void* data, size_t n);
    // Writes what is gathered: 0, or the error of that piece or of an earlier one.
    int Flush();

    // The end of what was written, gathered bytes included.
    uint64_t Position() const { return m_pos + m_gather.size(); }
    // Moves the end of the file back to position (the data behind it is cut).
    int TruncateAt(uint64_t position);
    // 0, or the errno of a failure that left the file not matching what the
    // writer holds (a size field not written, a failed write not taken back).
    int Damage() const { return m_damage; }

private:
    int WriteAt(uint64_t offset, const void* data, size_t n);
    void TakeBack();
    void Damaged(int err);
    // Writes the gathered piece; on a failure the file goes back to wholeEnd.
    int FlushPiece(uint64_t wholeEnd);

    int m_fd;
    uint64_t m_pos = 0; // the writer always appends at the end of what it wrote
    int m_damage = 0;
    std::vector<unsigned char> m_gather;   // the bytes after m_pos
    uint64_t m_wholeEnd = 0;               // end of the last gathered call the file holds whole
    int m_gatherError = 0;                 // of a piece that failed
    uint64_t m_writebackFrom = 0;          // the start of the written range not yet sent to the disk
};

} // namespace output
