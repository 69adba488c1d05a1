#pragma once
// Replaces a file as a whole: the new bytes go to a temporary file in the
// same folder, are synced to disk and then renamed over the old file, so a
// crash or a failed step leaves either the old file or the new one, never a
// mix. A symbolic link is followed (its target is replaced).
#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// Returns false when a step failed; the old file is then untouched and the
// temporary file removed. The folder is created when missing.
bool ReplaceFileAtomically(const QString& path, const QByteArray& bytes);

// Test seam: called before each step ("write", "sync", "rename"); returning
// false makes that step fail as if the system had refused it.
using AtomicWriteFault = std::function<bool(const char* step)>;
void SetAtomicWriteFault(AtomicWriteFault fault); // empty: no faults

} // namespace platform
