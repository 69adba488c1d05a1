#pragma once
// The generic error box of the output files: where the failure happened and
// its error number, caption "KALVO detected an error". Returns number.
#include <QString>

namespace output {

QString ErrorReportText(const QString& module, const QString& function, const QString& action, int number);
int ReportError(const QString& module, const QString& function, const QString& action, int number);

} // namespace output
