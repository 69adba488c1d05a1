#pragma once
// The SHA-256 of a whole file as the rip log records it: read through a
// descriptor that never follows a link nor waits on a FIFO or a device.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace extraction {

struct FileHash {
    QByteArray Sha256;   // lower-case hex
    uint64_t Size = 0;
};

enum class HashResult { Ok, Missing, NotRegular, Unreadable };

HashResult HashFile(const QString& path, FileHash& hash);

} // namespace extraction
