#include "output/VorbisTags.h"

#include "output/FlacEncoder.h"

#include <QFile>
#include <utility>
#include <vector>

#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/xiphcomment.h>

namespace output {

namespace {

TagLib::String Utf8(const QString& text) { return TagLib::String(text.toStdString(), TagLib::String::UTF8); }

using Fields = std::vector<std::pair<const char*, QString>>;

Fields ReplayGainFields(const ReplayGain& g)
{
    Fields f;
    if (g.Known) {
        f.emplace_back("REPLAYGAIN_TRACK_GAIN", GainText(g.TrackGain));
        f.emplace_back("REPLAYGAIN_TRACK_PEAK", PeakText(g.TrackPeak));
    }
    if (g.AlbumKnown) {
        f.emplace_back("REPLAYGAIN_ALBUM_GAIN", GainText(g.AlbumGain));
        f.emplace_back("REPLAYGAIN_ALBUM_PEAK", PeakText(g.AlbumPeak));
    }
    return f;
}

// An empty text removes the field.
void SetFields(TagLib::Ogg::XiphComment& comment, const Fields& fields)
{
    for (const auto& [name, text] : fields) {
        comment.removeFields(name);
        if (!text.isEmpty())
            comment.addField(name, Utf8(text), true);
    }
}

bool IsFlac(const QString& path) { return path.endsWith(QLatin1String(".flac"), Qt::CaseInsensitive); }

int WriteId3ReplayGain(const QString& path, const Fields& fields)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::MPEG::File file(name.constData(), false);
    if (!file.isValid() || file.firstFrameOffset() < 0)
        return -1;
    TagLib::ID3v2::Tag* tag = file.ID3v2Tag(true);
    for (const auto& [field, text] : fields) {
        if (auto* old = TagLib::ID3v2::UserTextIdentificationFrame::find(tag, field))
            tag->removeFrame(old);
        auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
        frame->setDescription(field);
        frame->setText(Utf8(text));
        tag->addFrame(frame);
    }
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone, TagLib::ID3v2::v4) ? 0 : -2;
}

} // namespace

QString FlacEncoderText()
{
    return QStringLiteral("KALVO %1, %2").arg(QStringLiteral(KALVO_VERSION_TEXT), CFlacEncoder::VersionText());
}

int WriteVorbisTags(const QString& path, const Mp3Tags& tags, const QString& encoder)
{
    const QByteArray name = QFile::encodeName(path);
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid())
        return -1;
    const auto kept = [](const QString& text) { return IsDefaultTitle(text) ? QString() : text.trimmed(); };
    const Fields fields = {
        {"TITLE", kept(tags.Title)},
        {"ARTIST", kept(tags.Artist)},
        {"ALBUM", kept(tags.Album)},
        {"TRACKNUMBER", tags.Track > 0 ? QString::number(tags.Track) : QString()},
        {"TRACKTOTAL", tags.Track > 0 && tags.TrackCount >= tags.Track ? QString::number(tags.TrackCount) : QString()},
        {"ENCODER", encoder},
        // from a MusicBrainz release, under the names other taggers use
        {"ALBUMARTIST", kept(tags.AlbumArtist)},
        {"DATE", tags.Date},
        {"ISRC", tags.Isrc},
        {"MUSICBRAINZ_ALBUMID", tags.MbReleaseId},
        {"MUSICBRAINZ_TRACKID", tags.MbRecordingId},
        {"MUSICBRAINZ_DISCID", tags.MbDiscId},
        {"MUSICBRAINZ_ALBUMARTISTID", tags.MbAlbumArtistId},
    };
    SetFields(*file.xiphComment(true), fields);
    return file.save() ? 0 : -2;
}

int WriteReplayGainTags(const QString& path, const ReplayGain& gain)
{
    const Fields fields = ReplayGainFields(gain);
    if (fields.empty())
        return 0;
    if (!IsFlac(path))
        return WriteId3ReplayGain(path, fields);
    const QByteArray name = QFile::encodeName(path);
    TagLib::FLAC::File file(name.constData(), false);
    if (!file.isValid())
        return -1;
    SetFields(*file.xiphComment(true), fields);
    return file.save() ? 0 : -2;
}

} // namespace output
