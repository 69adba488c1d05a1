#include "naming/RepeatedNames.h"

#include "naming/FileNames.h"

#include <set>

namespace naming {

namespace {

// name + suffix, the name cut between characters so that both fit.
QString WithSuffix(const QString& name, const QString& suffix)
{
    const int room = kMaxStemBytes - static_cast<int>(suffix.toUtf8().size());
    QString stem = name;
    while (!stem.isEmpty() && stem.toUtf8().size() > room)
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    return stem + suffix;
}

} // namespace

void NumberRepeatedNames(std::vector<QString>& names)
{
    // Every name as it stands is taken first, so a title that is itself
    // "Allegro (2)" keeps its name.
    std::set<QString> taken(names.begin(), names.end());
    std::set<QString> seen;
    for (QString& name : names) {
        if (seen.insert(name).second)
            continue;
        for (int n = 2;; ++n) {
            const QString candidate = WithSuffix(name, QStringLiteral(" (%1)").arg(n));
            if (taken.insert(candidate).second) {
                name = candidate;
                seen.insert(candidate);
                break;
            }
        }
    }
}

} // namespace naming
