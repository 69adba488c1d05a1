#include "output/ChunkWriter.h"

#include "output/FileIo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace output {

namespace {
void PutLe32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}
} // namespace

void CChunkWriter::Attach(int fd, uint64_t position)
{
    m_fd = fd;
    m_pos = position;
    m_damage = 0;
    m_gather.clear();
    m_gather.shrink_to_fit();
    m_wholeEnd = position;
    m_gatherError = 0;
    m_writebackFrom = position;
}

int CChunkWriter::CreateChunk(RiffChunk& ck, const char id[4], uint32_t size, const char* type)
{
    unsigned char header[12];
    std::memcpy(header, id, 4);
    PutLe32(header + 4, size);
    size_t n = 8;
    if (type) {
        std::memcpy(header + 8, type, 4);
        n = 12;
    }
    ck = RiffChunk();
    ck.dataOffset = m_pos;   // a chunk that could not be created closes as nothing
    if (int err = Write(header, n))
        return err;
    std::memcpy(ck.id, id, 4);
    if (type)
        std::memcpy(ck.type, type, 4);
    ck.size = size;
    ck.dataOffset = m_pos - n + 8;
    ck.dirty = true;
    return 0;
}

int CChunkWriter::Write(const void* data, size_t n)
{
    if (n == 0)
        return 0;
    if (m_pos > kMaxRiffFileLength || n > kMaxRiffFileLength - m_pos)
        return EFBIG;
    size_t written = 0;
    const int err = WriteAll(m_fd, data, n, &written);
    if (err == 0)
        m_pos += n;
    else if (written > 0)
        TakeBack();
    return err;
}

int CChunkWriter::WriteGathered(const void* data, size_t n)
{
    if (m_gatherError != 0)
        return m_gatherError;
    if (n == 0)
        return 0;
    if (m_gather.empty())
        m_wholeEnd = m_pos;
    const uint64_t start = Position();
    if (start > kMaxRiffFileLength || n > kMaxRiffFileLength - start)
        return EFBIG;
    if (m_gather.capacity() < kGatherBytes)
        m_gather.reserve(kGatherBytes);
    const auto* p = static_cast<const unsigned char*>(data);
    while (n > 0) {
        const size_t room = kGatherBytes - static_cast<size_t>(Position() % kGatherBytes);
        const size_t take = std::min(room, n);
        m_gather.insert(m_gather.end(), p, p + take);
        p += take;
        n -= take;
        if (take == room) {
            // a piece ends here: the calls before this one are whole, this one too when it ends here
            if (int err = FlushPiece(n == 0 ? Position() : start))
                return err;
        }
    }
    return 0;
}

int CChunkWriter::Flush()
{
    if (m_gatherError != 0)
        return m_gatherError;
    return m_gather.empty() ? 0 : FlushPiece(Position());
}

int CChunkWriter::FlushPiece(uint64_t wholeEnd)
{
    size_t written = 0;
    const int err = WriteAll(m_fd, m_gather.data(), m_gather.size(), &written);
    if (err == 0) {
        m_pos += m_gather.size();
        m_gather.clear();
        m_wholeEnd = wholeEnd;
        if (m_writebackFrom > m_pos)   // cut back since
            m_writebackFrom = m_pos;
        if (m_pos - m_writebackFrom >= kWritebackBytes) {
            GetFileIo().StartWriteback(m_fd, static_cast<off_t>(m_writebackFrom), static_cast<off_t>(m_pos - m_writebackFrom));
            m_writebackFrom = m_pos;
        }
        return 0;
    }
    m_gather.clear();
    m_gatherError = err;
    const uint64_t end = m_wholeEnd;
    if (written > 0 || end < m_pos) {
        m_pos = end;
        TakeBack();
    }
    return err;
}

void CChunkWriter::TakeBack()
{
    errno = 0;
    if (GetFileIo().Truncate(m_fd, static_cast<off_t>(m_pos)) != 0
        || GetFileIo().Seek(m_fd, static_cast<off_t>(m_pos), SEEK_SET) < 0)
        Damaged(errno ? errno : EIO);
}

void CChunkWriter::Damaged(int err)
{
    if (m_damage == 0)
        m_damage = err;
}

int CChunkWriter::WriteAt(uint64_t offset, const void* data, size_t n)
{
    errno = 0;
    if (GetFileIo().Seek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0) {
        const int err = errno ? errno : EIO;
        Damaged(err);
        return err;
    }
    int err = WriteAll(m_fd, data, n);
    errno = 0;
    if (GetFileIo().Seek(m_fd, static_cast<off_t>(m_pos), SEEK_SET) < 0 && err == 0)
        err = errno ? errno : EIO;
    if (err != 0)
        Damaged(err);
    return err;
}

int CChunkWriter::Ascend(RiffChunk& ck)
{
    const uint64_t length = m_pos - ck.dataOffset;
    if (length > UINT32_MAX) {
        Damaged(EFBIG);
        return EFBIG;
    }
    if (length & 1) {
        const unsigned char pad = 0;
        if (int err = Write(&pad, 1)) {
            Damaged(err);
            return err;
        }
    }
    const uint32_t size = static_cast<uint32_t>(length);
    if (ck.dirty && size != ck.size) {
        unsigned char field[4];
        PutLe32(field, size);
        if (int err = WriteAt(ck.dataOffset - 4, field, 4))
            return err;
        ck.size = size;
    }
    ck.dirty = false;
    return 0;
}

int CChunkWriter::TruncateAt(uint64_t position)
{
    if (GetFileIo().Seek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return errno ? errno : EIO;
    if (GetFileIo().Truncate(m_fd, static_cast<off_t>(position)) != 0) {
        const int err = errno ? errno : EIO;
        GetFileIo().Seek(m_fd, static_cast<off_t>(m_pos), SEEK_SET); // keep writing behind the old end
        return err;
    }
    m_pos = position;
    return 0;
}

} // namespace output
