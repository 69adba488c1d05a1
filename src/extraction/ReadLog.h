#pragma once
// What the log and the trace say of how a track was read: the read method,
// the reads, the suspicious positions, test and copy CRCs and the verdict;
// and for the disc the read offset and how it was applied.
#include "extraction/ReadMethod.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace extraction {

struct TrackReport;

// "Copy OK" or "Copy finished with N suspicious positions".
QString CopyVerdict(const TrackReport& report);
// "00:04.00 (sample 176400 in the file)" for suspicious sector i of the report.
QString SuspiciousText(const TrackReport& report, size_t i);
// The track's lines of the rip log (without indent).
QStringList TrackReadLines(const TrackReport& report);
// The lines of the trace after a recording: the same, without the burst
// method's where there is nothing to tell.
QStringList TraceReadLines(const TrackReport& report, const ReadOptions& options);
// The disc's lines: method, offset and how it was applied, overread.
QStringList DiscReadLines(const ReadOptions& options, const std::vector<TrackReport>& tracks);

} // namespace extraction
