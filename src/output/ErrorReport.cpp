#include "output/ErrorReport.h"

#include "platform/MessageBox.h"

namespace output {

QString ErrorReportText(const QString& module, const QString& function, const QString& action, int number)
{
    return QStringLiteral("Modul: \t\t%1\nFunction: \t\t%2\n").arg(module, function)
        + QStringLiteral("Action: \t\t%1\nErrornumber: \t%2\n\n").arg(action, QString::number(number));
}

int ReportError(const QString& module, const QString& function, const QString& action, int number)
{
    platform::MessageBox(ErrorReportText(module, function, action, number),
                         QStringLiteral("KALVO detected an error"), platform::MB_OK);
    return number;
}

} // namespace output
