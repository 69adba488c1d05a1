#pragma once
// SHA-256 for the file hashes of the rip log: the processor's SHA
// instructions where it has them (about ten times the portable code),
// else Qt's.
#include <QByteArray>
#include <QCryptographicHash>
#include <cstddef>
#include <cstdint>

namespace extraction {

class CSha256 {
public:
    CSha256();
    void Add(const void* data, size_t bytes);
    QByteArray Result();   // the 32 bytes; once

    // Tests: whether the SHA instructions are used, and turning them off.
    static bool Accelerated();
    static void SetAccelerated(bool allowed);

private:
    bool m_Fast;
    QCryptographicHash m_Qt{QCryptographicHash::Sha256};
    uint32_t m_State[8];
    uint8_t m_Block[64];
    size_t m_Pending = 0;
    uint64_t m_Bytes = 0;
};

} // namespace extraction
