#include "discinfo/CdTextTitles.h"

#include "discinfo/DiscInfo.h"

namespace {

// One line of text, as the list, the database and file names take it.
QString Cleaned(const std::string& utf8)
{
    QString text = QString::fromStdString(utf8);
    for (QChar& c : text)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return CutToChars(text.trimmed(), kMaxTitleChars);
}

bool Take(QString& field, const std::string& utf8)
{
    const QString text = Cleaned(utf8);
    if (text.isEmpty())
        return false;
    field = text;
    return true;
}

struct SourceLine {
    TitleSource source;
    const char* line;
};
constexpr SourceLine kSourceLines[] = {
    {TitleSource::Database, "Titles from cdplayer.ini"},
    {TitleSource::MusicBrainz, "Titles from MusicBrainz"},
    {TitleSource::CdText, "Titles from the disc's CD-Text"},
    {TitleSource::None, "No titles known for this disc"},
};

} // namespace

bool ApplyCdText(TOCInfo& toc, const CdTextInfo& text)
{
    bool any = Take(toc.Artist, text.Disc().Performer);
    any = Take(toc.Title, text.Disc().Title) || any;
    const int count = toc.TrackCount();
    for (int i = 0; i < count && i + 1 < static_cast<int>(text.Entries.size()); ++i) {
        TOCEntry& e = toc.Entries[i];
        if (e.Audio && e.Number != kWholeCdNumber)
            any = Take(e.Title, text.Track(i + 1).Title) || any;
    }
    return any;
}

int LookupTitles(TOCInfo& toc, const CdTextInfo& text, TitleSource& source)
{
    bool stored = false;
    const int audioEntries = LookupDiscInfo(toc, stored);
    if (stored)
        source = TitleSource::Database;
    else
        source = ApplyCdText(toc, text) ? TitleSource::CdText : TitleSource::None;
    return audioEntries;
}

const char* TitleSourceLine(TitleSource source)
{
    for (const SourceLine& s : kSourceLines)
        if (s.source == source)
            return s.line;
    return "";
}
