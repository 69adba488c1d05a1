#include "output/Id3Tags.h"

#include "scsi/Toc.h"

#include <QFile>
#include <QRegularExpression>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/uniquefileidentifierframe.h>

namespace output {

namespace {

TagLib::String Utf8(const QString& text) { return TagLib::String(text.toStdString(), TagLib::String::UTF8); }

// Replaces frame `id` with one UTF-8 text frame.
void SetText(TagLib::ID3v2::Tag& tag, const char* id, const QString& text)
{
    tag.removeFrames(id);
    if (text.isEmpty())
        return;
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
    frame->setText(Utf8(text));
    tag.addFrame(frame);
}

// Replaces the user text frame of that description.
void SetUserText(TagLib::ID3v2::Tag& tag, const char* description, const QString& text)
{
    if (auto* old = TagLib::ID3v2::UserTextIdentificationFrame::find(&tag, description))
        tag.removeFrame(old);
    if (text.isEmpty())
        return;
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(description);
    frame->setText(Utf8(text));
    tag.addFrame(frame);
}

// The MusicBrainz ids under the names other taggers give them: the
// recording as a unique file identifier of musicbrainz.org, the rest as
// user texts.
void SetMusicBrainzIds(TagLib::ID3v2::Tag& tag, const Mp3Tags& tags)
{
    SetUserText(tag, "MusicBrainz Album Id", tags.MbReleaseId);
    SetUserText(tag, "MusicBrainz Disc Id", tags.MbDiscId);
    SetUserText(tag, "MusicBrainz Album Artist Id", tags.MbAlbumArtistId);
    SetUserText(tag, "MusicBrainz Track Id", tags.MbRecordingId);
    const char* owner = "http://musicbrainz.org";
    for (TagLib::ID3v2::Frame* f : tag.frameList("UFID"))
        if (auto* u = dynamic_cast<TagLib::ID3v2::UniqueFileIdentifierFrame*>(f); u && u->owner() == owner) {
            tag.removeFrame(f);
            break;
        }
    if (!tags.MbRecordingId.isEmpty()) {
        const QByteArray id = tags.MbRecordingId.toLatin1();
        tag.addFrame(new TagLib::ID3v2::UniqueFileIdentifierFrame(owner, TagLib::ByteVector(id.constData(), static_cast<unsigned>(id.size()))));
    }
}

void FillTag(TagLib::ID3v2::Tag& tag, const Mp3Tags& tags, const QString& encoder)
{
    const auto kept = [](const QString& text) { return IsDefaultTitle(text) ? QString() : text.trimmed(); };
    SetText(tag, "TIT2", kept(tags.Title));
    SetText(tag, "TPE1", kept(tags.Artist));
    SetText(tag, "TALB", kept(tags.Album));
    QString track;
    if (tags.Track > 0)
        track = tags.TrackCount >= tags.Track ? QStringLiteral("%1/%2").arg(tags.Track).arg(tags.TrackCount)
                                              : QString::number(tags.Track);
    SetText(tag, "TRCK", track);
    SetText(tag, "TSSE", encoder);
    SetText(tag, "TPE2", kept(tags.AlbumArtist));
    SetText(tag, "TDRC", tags.Date);
    SetText(tag, "TSRC", tags.Isrc);
    SetMusicBrainzIds(tag, tags);
}

} // namespace

Mp3Tags Mp3TagsFor(const TOCInfo& toc, int index)
{
    Mp3Tags tags;
    tags.Artist = toc.Artist;
    tags.Album = toc.Title;
    const int count = toc.TrackCount();
    for (int i = 0; i < count && i < kMaxTocEntries; ++i) {
        const TOCEntry& e = toc.Entries[i];
        if (!e.Audio || e.Number == kWholeCdNumber)
            continue;
        ++tags.TrackCount;
        if (i == index) {
            tags.Track = tags.TrackCount;
            tags.Title = e.Title;
        }
    }
    return tags;
}

bool IsDefaultTitle(const QString& text)
{
    static const QRegularExpression numbered(QStringLiteral("^Title \\d\\d+$"));
    const QString t = text.trimmed();
    return t.isEmpty() || t == QLatin1String("?") || t == QLatin1String("Unknown Artist") ||
           t == QLatin1String("Unknown Title") || numbered.match(t).hasMatch();
}

QString EncoderText(unsigned layerMajor, unsigned layerMinor, unsigned engineMajor, unsigned engineMinor)
{
    return QStringLiteral("KALVO %1, encoder layer %2.%3, engine %4.%5")
        .arg(QStringLiteral(KALVO_VERSION_TEXT))
        .arg(layerMajor)
        .arg(layerMinor, 2, 10, QLatin1Char('0'))
        .arg(engineMajor)
        .arg(engineMinor, 2, 10, QLatin1Char('0'));
}

QByteArray RenderId3Tags(const Mp3Tags& tags, const QString& encoder)
{
    TagLib::ID3v2::Tag tag;
    FillTag(tag, tags, encoder);
    const TagLib::ByteVector bytes = tag.render(TagLib::ID3v2::v4);   // with TagLib's padding
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

int WriteId3Tags(const QString& path, const Mp3Tags& tags, const QString& encoder)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData(), false);
    // TagLib would tag any file; only one with an MPEG frame is an MP3 file.
    if (!file.isValid() || file.firstFrameOffset() < 0)
        return -1;
    FillTag(*file.ID3v2Tag(true), tags, encoder);
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4) ? 0 : -2;
}

} // namespace output
