#pragma once
// An INI file held as its original lines of bytes, so an edit changes only
// the line it touches and every other byte (comments, blank lines, keys we do
// not know, CRLF or LF line ends) is written back as it was read.
//
// Text: a file that is valid UTF-8 is UTF-8; any other file is read as
// Windows-1252 and stays Windows-1252 when written back (the lines we add are
// encoded the same way, characters it cannot hold become '?'), so the bytes
// other programs wrote survive.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <vector>

namespace platform {

class IniDocument {
public:
    enum class Encoding { Utf8, Windows1252 };

    explicit IniDocument(const QByteArray& bytes = {});

    // The value of section/key (trimmed, without one pair of surrounding
    // quotes); false when absent. Names compare case-insensitively; the
    // first section of that name and its first such key win.
    bool Find(const QString& section, const QString& key, QString* value) const;

    // Replaces the value on the key's own line, or adds the key at the end
    // of its section, or adds the section at the end of the file.
    void Set(const QString& section, const QString& key, const QString& value);

    QByteArray Bytes() const;
    Encoding TextEncoding() const { return m_encoding; }

private:
    enum class End { None, Lf, CrLf }; // None: last line without a line end
    // A line is a view into the bytes read, until an edit gives it its own.
    struct Line {
        qsizetype start = 0;
        qsizetype size = 0;
        End end = End::None;
        bool owned = false;
        QByteArray own;
    };
    struct Location {
        int section = -1;   // header line of the first matching section
        int key = -1;       // line of the first matching key in it
        int lastLine = -1;  // last non-blank line of that section
    };
    Location Locate(const QString& section, const QString& key) const;
    QByteArrayView Text(const Line& line) const;
    QString Decode(QByteArrayView bytes) const;
    QByteArray Encode(const QString& text) const;
    void Insert(int at, const QByteArray& text);

    QByteArray m_bytes;
    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    End m_newline = End::Lf;
};

// Windows-1252 <-> Unicode; the five bytes the code page leaves undefined map
// to the C1 controls of the same value, so every byte survives a round trip.
QString DecodeWindows1252(QByteArrayView bytes);
QByteArray EncodeWindows1252(const QString& text); // '?' for what it cannot hold

} // namespace platform
