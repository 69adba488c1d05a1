#include "extraction/OutputFolder.h"

#include "platform/OutputFile.h"

#include <QFile>

namespace extraction {

void RemoveLeftovers(const QString& folder, platform::ITraceSink* trace)
{
    for (const std::string& name : platform::RemoveLeftoverTemps(QFile::encodeName(folder).toStdString()))
        platform::TraceTo(trace, "Removed %s, left by an interrupted recording", name.c_str());
}

} // namespace extraction
