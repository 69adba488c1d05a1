#include "output/Mp3Tagging.h"

#include "platform/OutputFile.h"

#include <QFile>
#include <cerrno>

namespace output {

namespace {

constexpr qint64 kMaxMp3Bytes = qint64(1) << 31;

bool ReadWhole(const QString& path, QByteArray& bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxMp3Bytes)
        return false;
    bytes = f.readAll();
    return f.error() == QFile::NoError;
}

// Bytes of an ID3v2 tag at the start (header, synch-safe size, footer), 0 without one.
qsizetype Id3v2Length(const QByteArray& b)
{
    if (b.size() < 10 || !b.startsWith("ID3"))
        return 0;
    qsizetype size = 0;
    for (int i = 6; i < 10; ++i)
        size = (size << 7) | (static_cast<unsigned char>(b[i]) & 0x7F);
    const bool footer = (static_cast<unsigned char>(b[5]) & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

int TagMp3File(const QString& path, const Mp3Tags& tags, const QString& encoder, QString* why)
{
    QByteArray before, after;
    if (!ReadWhole(path, before)) {
        *why = QStringLiteral("the file can't be read");
        return -1;
    }
    const QByteArray audio = before.mid(Id3v2Length(before));
    errno = 0;
    const int tagged = WriteId3Tags(path, tags, encoder);
    const int error = errno;
    const qsizetype tag = ReadWhole(path, after) ? Id3v2Length(after) : -1;
    if (tagged == 0 && tag > 0 && after.size() == tag + audio.size() && after.mid(tag) == audio)
        return 0;
    // A short file tells a write that failed; errno may say why.
    const bool spaceError = error == ENOSPC || error == EFBIG || error == EDQUOT;
    *why = spaceError ? QString::fromStdString(platform::OutputErrorText(error))
                      : tagged == -1 ? QStringLiteral("not an MP3 file") : QStringLiteral("the tag did not get into the file");
    return -1;
}

} // namespace output
