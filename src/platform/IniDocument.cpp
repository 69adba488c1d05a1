#include "platform/IniDocument.h"

#include <QStringDecoder>

namespace platform {

namespace {

// 0x80..0x9F of Windows-1252; the rest of the code page equals Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

QByteArray TrimBlanks(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString ignored = decoder.decode(bytes);
    return !decoder.hasError();
}

bool SameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QString DecodeWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += (b >= 0x80 && b < 0xA0) ? QChar(kCp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray EncodeWindows1252(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        char byte = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            byte = static_cast<char>(u);
        } else {
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == u)
                    byte = static_cast<char>(0x80 + k);
        }
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i; // one '?' for the whole character
        out += byte;
    }
    return out;
}

IniDocument::IniDocument(const QByteArray& bytes)
{
    if (!IsValidUtf8(bytes))
        m_encoding = Encoding::Windows1252;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = bytes.mid(pos);
            pos = bytes.size();
        } else {
            const bool crlf = nl > pos && bytes[nl - 1] == '\r';
            line.text = bytes.mid(pos, nl - pos - (crlf ? 1 : 0));
            line.end = crlf ? "\r\n" : "\n";
            pos = nl + 1;
        }
        m_lines.push_back(std::move(line));
    }
    // New lines follow the style of the file's first line end.
    for (const Line& l : m_lines)
        if (!l.end.isEmpty()) {
            m_newline = l.end;
            break;
        }
}

QString IniDocument::Decode(const QByteArray& bytes) const
{
    QString s = m_encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : DecodeWindows1252(bytes);
    if (s.startsWith(QChar(0xFEFF))) // byte order mark of the first line
        s.remove(0, 1);
    return s;
}

QByteArray IniDocument::Encode(const QString& text) const
{
    return m_encoding == Encoding::Utf8 ? text.toUtf8() : EncodeWindows1252(text);
}

IniDocument::Location IniDocument::Locate(const QString& section, const QString& key) const
{
    Location loc;
    bool inside = false;
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        const QByteArray t = TrimBlanks(m_lines[i].text);
        const QString text = Decode(t).trimmed();
        if (text.isEmpty())
            continue;
        if (text.startsWith('[')) {
            if (inside)
                break; // only the first section of that name counts
            qsizetype close = text.indexOf(']');
            const QString name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
            if (SameName(name, section)) {
                inside = true;
                loc.section = loc.lastLine = i;
            }
            continue;
        }
        if (!inside)
            continue;
        loc.lastLine = i;
        if (loc.key >= 0 || text.startsWith(';'))
            continue;
        const qsizetype eq = text.indexOf('=');
        if (SameName((eq < 0 ? text : text.left(eq)).trimmed(), key))
            loc.key = i;
    }
    return loc;
}

bool IniDocument::Find(const QString& section, const QString& key, QString* value) const
{
    const Location loc = Locate(section, key);
    if (loc.key < 0)
        return false;
    const QString text = Decode(m_lines[loc.key].text);
    const qsizetype eq = text.indexOf('=');
    QString v = eq < 0 ? QString() : text.mid(eq + 1).trimmed();
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    *value = v;
    return true;
}

void IniDocument::Insert(int at, const QByteArray& text)
{
    if (at > 0 && m_lines[at - 1].end.isEmpty())
        m_lines[at - 1].end = m_newline;
    m_lines.insert(m_lines.begin() + at, Line{text, m_newline});
}

void IniDocument::Set(const QString& section, const QString& key, const QString& value)
{
    const Location loc = Locate(section, key);
    const QByteArray encoded = Encode(value);
    if (loc.key >= 0) {
        // Keep everything up to the '=' and the blanks after it.
        QByteArray& text = m_lines[loc.key].text;
        qsizetype eq = text.indexOf('=');
        if (eq < 0) {
            text = TrimBlanks(text) + '=';
            eq = text.size() - 1;
        }
        qsizetype start = eq + 1;
        while (start < text.size() && IsBlank(text[start]))
            ++start;
        text = text.left(start) + encoded;
        return;
    }
    const QByteArray keyLine = Encode(key) + '=' + encoded;
    if (loc.section >= 0) {
        Insert(loc.lastLine + 1, keyLine);
        return;
    }
    const int n = static_cast<int>(m_lines.size());
    if (n > 0 && !TrimBlanks(m_lines[n - 1].text).isEmpty())
        Insert(n, QByteArray()); // a blank line before the new section
    Insert(static_cast<int>(m_lines.size()), '[' + Encode(section) + ']');
    Insert(static_cast<int>(m_lines.size()), keyLine);
}

QByteArray IniDocument::Bytes() const
{
    QByteArray out;
    for (const Line& l : m_lines)
        out += l.text + l.end;
    return out;
}

} // namespace platform
