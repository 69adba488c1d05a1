// Finding the drive's read offset from the Select CD-ROM dialog.
#include "devices/FindOffsetCommand.h"

#include "extraction/OffsetDetection.h"
#include "extraction/ReadOffset.h"
#include "extraction/RipLog.h"
#include "lookup/AccurateRipLookup.h"
#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"
#include "settings/SettingsTable.h"

#include <QStringList>

namespace {
const char* const kCaption = "Find read offset";
}

int RunFindOffset(const CdRomDevice& dev)
{
    const QString caption = QString::fromLatin1(kCaption);
    AspiDevice device;
    TOCInfo toc;
    if (device.ReadTOC(dev, toc) != 1)
        return platform::IDCANCEL;   // ReadTOC showed why
    const extraction::RipDisc disc = extraction::DescribeRip(QString(), dev, toc, 0);
    lookup::CAccurateRipLookup database(extraction::AccurateRipDiscOf(disc.Toc));
    database.WaitKeepingEvents();
    if (database.GetState() != lookup::CAccurateRipLookup::State::Found) {
        platform::MessageBox(QStringLiteral("The offset is found only on a disc the AccurateRip database holds.\n%1")
                                 .arg(database.DiscLine()),
                             caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return platform::IDCANCEL;
    }
    std::vector<extraction::OffsetMatch> matches;
    QString why;
    if (extraction::FindDriveOffset(device, dev, disc.Toc, database.Records(), matches, &why) != 0) {
        platform::MessageBox(why, caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return platform::IDCANCEL;
    }
    if (matches.empty()) {
        platform::MessageBox(QStringLiteral("No read offset within %1 samples either way matches the database.")
                                 .arg(extraction::kOffsetSearchSamples),
                             caption, platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return platform::IDCANCEL;
    }
    QStringList lines;
    for (const extraction::OffsetMatch& m : matches)
        lines << QStringLiteral("Read offset %1: frame 450 matches on %2 of %3 tracks (confidence %4); the tracks' checksums %5")
                     .arg(extraction::OffsetText(m.Offset)).arg(m.Tracks).arg(m.TracksChecked).arg(m.Confidence)
                     .arg(m.TrackCrcsMatch ? QStringLiteral("match") : QStringLiteral("do not match"));
    const int best = matches.front().Offset;
    lines << QString() << QStringLiteral("OK stores %1 as this drive's read offset.").arg(extraction::OffsetText(best));
    if (platform::MessageBox(lines.join(QLatin1Char('\n')), caption, platform::MB_OKCANCEL | platform::MB_ICONINFORMATION) !=
        platform::IDOK)
        return platform::IDCANCEL;
    extraction::SetDriveReadOffset(dev, best);
    return platform::IDOK;
}
