#pragma once
// What a fault row saw, how it is checked against the table, and the means
// of making a fault outside the drive: a file-size limit (the disk filling),
// a file another writer holds, an unwritable folder.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <QStringList>
#include <csignal>
#include <algorithm>
#include <cstdio>
#include <optional>

#include "faults/FaultMatrix.h"

namespace faults {

// The track is 150 blocks (352800 bytes of audio, an MP3 of about 32 KB).
constexpr rlim_t kWavLimit = 100000;
constexpr rlim_t kMp3Limit = 8000;
// The MP3 of that track holds its tags (about 1100 bytes) and 33017 bytes of audio.
constexpr rlim_t kTagLimit = 33017 + 200;
// A folder no one may create files in, root included.
inline const QString kUnwritableFolder = QStringLiteral("/proc/");

struct Observed {
    QStringList messages;       // every box, or kalvo-rip's stderr lines
    QStringList trace;
    int code = kNotReached;
    QStringList files;
    std::optional<bool> heldIntact;   // the other writer's file is as it wrote it
    std::optional<bool> complete;     // the WAV holds the track's bytes
    std::optional<bool> notThrough;   // nothing was written through the link or into the FIFO
};

// A link to a file outside the folder, or a FIFO, under a track's name.
class SpecialUnderName {
public:
    SpecialUnderName(const QString& path, bool fifo)
        : m_path(path), m_target(m_outside.filePath("escaped.wav")), m_fifo(fifo)
    {
        if (fifo)
            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
        else
            EXPECT_TRUE(QFile::link(m_target, path));
    }
    // The target never came to be, and the name is still the link or the FIFO.
    bool NothingWrittenThrough() const
    {
        struct stat st {};
        return !QFile::exists(m_target) && ::lstat(QFile::encodeName(m_path).constData(), &st) == 0 &&
               (m_fifo ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    }

private:
    QString m_path;
    QTemporaryDir m_outside;
    QString m_target;
    bool m_fifo;
};

// Without this, a write past the limit kills the process instead of failing.
inline void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

// No file may grow past bytes while it lives (the soft limit; the hard one stays).
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        const struct rlimit l = {bytes, m_old.rlim_max};
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &l), 0);
    }
    ~ScopedFileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

private:
    struct rlimit m_old {};
};

// A file another program is writing: its bytes so far, under the exclusive
// lock a writer takes.
class HeldFile {
public:
    explicit HeldFile(const QString& path) : m_path(path)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        EXPECT_GE(m_fd, 0);
        EXPECT_EQ(::write(m_fd, kOtherWritersBytes, sizeof kOtherWritersBytes - 1),
                  ssize_t(sizeof kOtherWritersBytes - 1));
        EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
    }
    ~HeldFile() { ::close(m_fd); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Intact() const
    {
        QFile f(m_path);
        return f.open(QIODevice::ReadOnly) && f.readAll() == QByteArray(kOtherWritersBytes);
    }

private:
    QString m_path;
    int m_fd = -1;
};

inline QString OneLine(QString text)
{
    text.replace('\t', ' ').replace('\n', QStringLiteral(" / "));
    return text.simplified().replace(QStringLiteral("/ /"), QStringLiteral("/"));
}

inline QString TraceLineFor(const Outcome& o, const QStringList& trace)
{
    if (*o.trace)
        for (const QString& l : trace)
            if (l.startsWith(QString::fromUtf8(o.trace)))
                return l;
    // Otherwise the last line written, if the recording wrote one.
    for (auto l = trace.rbegin(); l != trace.rend(); ++l)
        if (!l->startsWith(QStringLiteral("Soundwell")))
            return *l;
    return QStringLiteral("none");
}

inline void ExpectOutcome(const Outcome& o, const Observed& seen)
{
    if (*o.message) {
        EXPECT_EQ(seen.messages.size(), 1) << seen.messages.join("\n---\n").toStdString();
        EXPECT_TRUE(seen.messages.join("\n").contains(QString::fromUtf8(o.message)))
            << o.message << " in: " << seen.messages.join("\n---\n").toStdString();
    } else {
        EXPECT_TRUE(seen.messages.isEmpty()) << seen.messages.join("\n---\n").toStdString();
    }
    if (*o.trace) {
        EXPECT_TRUE(TraceLineFor(o, seen.trace).startsWith(QString::fromUtf8(o.trace)))
            << o.trace << " in: " << seen.trace.join("|").toStdString();
    }
    EXPECT_EQ(seen.code, o.code);
    EXPECT_EQ(seen.files, o.files);
    if (seen.heldIntact) {
        EXPECT_TRUE(*seen.heldIntact) << "the other writer's file was changed";
    }
    if (seen.complete) {
        EXPECT_TRUE(*seen.complete) << "the WAV does not hold the track";
    }
    if (seen.notThrough) {
        EXPECT_TRUE(*seen.notThrough) << "written through the link or into the FIFO";
    }
}

// The observed rows as a Markdown table, printed when the test ends.
class MarkdownTable {
public:
    explicit MarkdownTable(const char* path) : m_path(path) {}
    void Add(const Row& row, const Outcome& o, const Observed& seen)
    {
        const QString code = seen.code == kNotReached ? QStringLiteral("not reached") : QString::number(seen.code);
        QString files = seen.files.isEmpty() ? QStringLiteral("none") : seen.files.join(", ");
        if (seen.heldIntact)
            files += *seen.heldIntact ? " (the other writer's, unchanged)" : " (CHANGED)";
        if (seen.complete)
            files += *seen.complete ? " (complete)" : " (INCOMPLETE)";
        if (seen.notThrough)
            files += *seen.notThrough ? " (nothing written through it)" : " (WRITTEN THROUGH)";
        m_lines << QStringLiteral("| %1 | %2 | %3 | %4 | %5 |")
                       .arg(QString::fromUtf8(row.name),
                            seen.messages.isEmpty() ? QStringLiteral("none") : OneLine(seen.messages.join(" // ")),
                            OneLine(TraceLineFor(o, seen.trace)), code, files);
    }
    void AddSkipped(const Row& row, const char* why)
    {
        m_lines << QStringLiteral("| %1 | (not on this path: %2) | | | |").arg(QString::fromUtf8(row.name), QString::fromUtf8(why));
    }
    void Print() const
    {
        std::printf("\n### %s\n\n| Fault | Message | Trace line | Code | Files left |\n|---|---|---|---|---|\n%s\n",
                    m_path, m_lines.join('\n').toUtf8().constData());
        std::fflush(stdout);
    }

private:
    const char* m_path;
    QStringList m_lines;
};

} // namespace faults
