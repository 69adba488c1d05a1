// Reads a rip log back: the disc's AccurateRip id and per track its file,
// range, written bytes and checksums.
#include "extraction/RipVerify.h"

#include "extraction/RipLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace extraction {

namespace {

constexpr qint64 kMaxLogBytes = 4 * 1024 * 1024;

bool Hex32(const QString& text, uint32_t& value)
{
    bool ok = false;
    value = text.toUInt(&ok, 16);
    return ok && text.size() == 8;
}

} // namespace

int ReadRipLog(const QString& path, RipLogContents& log, QString* error)
{
    log = RipLogContents();
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, why);
        return -1;
    };
    // Only a regular file: a FIFO or a device would never end (or never open).
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0)
        return fail(QStringLiteral("can't open it"));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return ::close(fd), fail(QStringLiteral("can't open it"));
    if (file.size() > kMaxLogBytes)
        return fail(QStringLiteral("too large for a rip log"));
    const QByteArray bytes = file.readAll();
    const qsizetype own = bytes.lastIndexOf(QByteArray("\n") + kLogShaPrefix);
    if (own >= 0) {
        log.HasOwnHash = true;
        const QByteArray stated = bytes.mid(own + 1 + qsizetype(std::strlen(kLogShaPrefix))).trimmed();
        log.OwnHashMatches = stated == LogSha256(bytes.left(own + 1));
    }
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (lines.isEmpty() || !lines[0].endsWith(QLatin1String(" rip log")))
        return fail(QStringLiteral("not a rip log"));

    static const QRegularExpression trackLine(QStringLiteral("^Track (\\d{2})$"));
    static const QRegularExpression rangeLine(QStringLiteral("^  Range: (\\d+) to (\\d+) \\((\\d+) blocks\\)$"));
    static const QRegularExpression shaLine(QStringLiteral("^  SHA-256: ([0-9a-f]{64}) \\((\\d+) bytes\\)$"));
    static const QRegularExpression writtenLine(QStringLiteral("^  Written: bytes (\\d+) to (\\d+) of (\\d+)"));
    LoggedTrack* t = nullptr;
    int number = 0;
    for (const QString& raw : lines) {
        ++number;
        const QString line = raw.endsWith(QLatin1Char('\r')) ? raw.chopped(1) : raw;
        const QString where = QStringLiteral("line %1").arg(number);
        if (line.startsWith(QLatin1String("AccurateRip id: "))) {
            log.AccurateRipId = line.mid(16).trimmed();
            continue;
        }
        if (const auto m = trackLine.match(line); m.hasMatch()) {
            log.Tracks.emplace_back();
            t = &log.Tracks.back();
            t->Track = m.captured(1).toInt();
            continue;
        }
        if (!t || !line.startsWith(QLatin1String("  ")) || line.startsWith(QLatin1String("   ")))
            continue;
        uint32_t v = 0;
        if (line.startsWith(QLatin1String("  File: "))) {
            t->File = line.mid(8);
            // only a name beside the log, never a path
            if (t->File.isEmpty() || t->File.contains(QLatin1Char('/')) || t->File == QLatin1String("..") ||
                t->File == QLatin1String("."))
                return fail(where + QStringLiteral(": the file is not a name in the log's folder"));
        } else if (const auto m = rangeLine.match(line); m.hasMatch()) {
            t->FirstLba = m.captured(1).toUInt();
            t->Blocks = m.captured(3).toUInt();
            t->WrittenFrom = 0;
            t->WrittenTo = uint64_t(t->Blocks) * 2352;
        } else if (const auto w = writtenLine.match(line); w.hasMatch()) {
            t->WrittenFrom = w.captured(1).toULongLong();
            t->WrittenTo = w.captured(2).toULongLong();
            if (t->WrittenFrom > t->WrittenTo || t->WrittenTo > uint64_t(t->Blocks) * 2352)
                return fail(where + QStringLiteral(": the written bytes lie outside the range"));
        } else if (const auto h = shaLine.match(line); h.hasMatch()) {
            t->HasFileHash = true;
            t->FileSha256 = h.captured(1).toLatin1();
            t->FileSize = h.captured(2).toULongLong();
        } else if (line.startsWith(QLatin1String("  File CRC-32: "))) {
            t->CrcOfRange = true;   // the CRC-32 line is that of the whole range read
        } else if (line.startsWith(QLatin1String("  CRC-32: "))) {
            t->HasCrc = Hex32(line.mid(10), t->Crc32);
        } else if (line.startsWith(QLatin1String("  AccurateRip v1: "))) {
            if (!Hex32(line.mid(18), v))
                return fail(where + QStringLiteral(": a bad AccurateRip checksum"));
            t->AccurateRipV1 = v;
            t->HasAccurateRip = true;
        } else if (line.startsWith(QLatin1String("  AccurateRip v2: "))) {
            if (!Hex32(line.mid(18), v))
                return fail(where + QStringLiteral(": a bad AccurateRip checksum"));
            t->AccurateRipV2 = v;
        }
    }
    if (log.Tracks.empty())
        return fail(QStringLiteral("the log names no track"));
    for (const LoggedTrack& x : log.Tracks)
        if (x.File.isEmpty() || x.Blocks == 0)
            return fail(QStringLiteral("track %1 has no file or range").arg(x.Track));
    return 0;
}

} // namespace extraction
