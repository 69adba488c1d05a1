#pragma once
// The program's version block: the file version as a text of four numbers
// separated by commas ("1, 99, 7, 29"), and the version text made of it
// ("01.99.07.29").
#include <QString>

class CVersionInfo {
public:
    // The version block of the running program (the build's version).
    CVersionInfo();
    // A given file version text, for other sources of the block.
    explicit CVersionInfo(const QString& fileVersion) : m_fileVersion(fileVersion) {}

    const QString& FileVersion() const { return m_fileVersion; }
    QString GetFileVersionText() const { return FormatVersionText(m_fileVersion); }

    // Each of the four parts padded to at least two characters, joined by
    // ".". An unreadable block (empty text) gives "00.00.00.00".
    static QString FormatVersionText(const QString& fileVersion);

private:
    QString m_fileVersion;
};
