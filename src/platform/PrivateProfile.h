#pragma once
// GetPrivateProfileString / WritePrivateProfileString for INI files that other
// programs write too (the CD player database). Windows semantics:
// section and key names compare case-insensitively, blanks around keys and
// values are trimmed, one pair of surrounding quotes is stripped, the first
// '=' splits, the first match wins, and a value longer than the caller's
// buffer is cut at a character boundary. A write keeps every other byte of
// the file (comments, blank lines, unknown keys, CRLF line ends), adds a new
// key at the end of its section and a new section at the end of the file,
// and replaces the file atomically. Files are UTF-8; a file that is not valid
// UTF-8 is read as Windows-1252.
#include <QString>
#include <functional>

namespace platform {

// Returns the value, or def when the file, section or key is absent; at most
// bufferSize - 1 characters (like the Win32 call, which keeps room for NUL).
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& def,
                                int bufferSize, const QString& file);

// Sets section/key to value; returns false when the file could not be written
// (the old file is then left as it was).
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& file);

// Test seam: called before each step of the atomic replace ("write", "sync",
// "rename"); returning false makes that step fail.
using ProfileWriteFault = std::function<bool(const char* step)>;
void SetProfileWriteFault(ProfileWriteFault fault);

} // namespace platform
