#pragma once
// The folder a recording writes into: the temporary files an interrupted
// recording left there are removed before the next one starts.
#include "platform/TraceSink.h"

#include <QString>

namespace extraction {

// One trace line per file removed: "Removed <name>, left by an interrupted recording".
void RemoveLeftovers(const QString& folder, platform::ITraceSink* trace);

} // namespace extraction
