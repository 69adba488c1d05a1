// Fuzz target: MusicBrainz's JSON answer for a disc id, as a server might
// send it. Reading never fails hard; every release's texts are free of
// control characters and bounded, and the choice line can be made of it.
#include <QByteArray>
#include <QString>
#include <cstdlib>

#include "lookup/MusicBrainzRelease.h"

namespace {

void CheckText(const QString& t)
{
    if (t.size() > 1000)
        std::abort();
    for (const QChar c : t)
        if (c.unicode() < 0x20)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<lookup::MbRelease> releases;
    QString error;
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!lookup::ParseMusicBrainzAnswer(json, QStringLiteral("xUp1F2NkfP8s8jaeFn_Av3jNEI4-"), releases, &error)) {
        if (error.isEmpty() || !releases.empty())
            std::abort();
        return 0;
    }
    for (const lookup::MbRelease& r : releases) {
        for (const QString& t : {r.Id, r.Title, r.Artist, r.Date, r.Country, r.Barcode, r.CatalogNumber})
            CheckText(t);
        if (r.Tracks.size() > 99 || r.DiscCount < 1)
            std::abort();
        for (const lookup::MbTrack& t : r.Tracks) {
            CheckText(t.Title);
            CheckText(t.Artist);
            if (t.Isrc.size() > 12)
                std::abort();
        }
        (void)lookup::ReleaseChoiceText(r);
    }
    return 0;
}
