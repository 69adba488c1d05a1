#pragma once
// Builds AccurateRip response files as the database serves them, and lets
// one test reach its own loopback server (the test main keeps lookups off
// the network).
#include <QByteArray>
#include <cstdint>
#include <vector>

#include "lookup/LookupSwitch.h"

struct ArTestEntry {
    uint8_t Confidence;
    uint32_t Crc;
    uint32_t Crc450;
};

inline void PutLe32(QByteArray& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// One record: the header (track count, id1, id2, freedb) and its tracks.
inline QByteArray ArRecord(uint32_t id1, uint32_t id2, uint32_t freedb, const std::vector<ArTestEntry>& tracks)
{
    QByteArray b;
    b.append(static_cast<char>(tracks.size()));
    PutLe32(b, id1);
    PutLe32(b, id2);
    PutLe32(b, freedb);
    for (const ArTestEntry& t : tracks) {
        b.append(static_cast<char>(t.Confidence));
        PutLe32(b, t.Crc);
        PutLe32(b, t.Crc450);
    }
    return b;
}

// Lookups may reach the network for this scope, with a short time-out.
class ScopedOnlineLookups {
public:
    explicit ScopedOnlineLookups(int timeoutMs = 3000) : m_Old(qgetenv("KALVO_OFFLINE"))
    {
        qunsetenv("KALVO_OFFLINE");
        lookup::SetLookupTimeoutMs(timeoutMs);
    }
    ~ScopedOnlineLookups()
    {
        qputenv("KALVO_OFFLINE", m_Old);
        lookup::SetLookupTimeoutMs(0);
    }

private:
    QByteArray m_Old;
};
