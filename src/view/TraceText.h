#pragma once
// The trace log: newest line first, each line ended by a line feed. Lines
// are kept oldest first, so adding one costs the same however long the log
// is; Text() builds the newest-first text when it is asked for.
#include <QString>
#include <vector>

class CTraceText {
public:
    void Prepend(const QString& line) { m_lines.push_back(line); }
    void Clear() { m_lines.clear(); }
    bool IsEmpty() const { return m_lines.empty(); }
    size_t LineCount() const { return m_lines.size(); }
    // Line i counted from the top (0 = newest), with its line feed.
    const QString& Line(size_t i) const { return m_lines[m_lines.size() - 1 - i]; }
    QString Text() const;

private:
    std::vector<QString> m_lines;
};
