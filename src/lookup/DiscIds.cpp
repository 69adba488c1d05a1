// The MusicBrainz disc id through libdiscid, and the CTDB TOC id.
#include "lookup/DiscIds.h"

#include <discid/discid.h>

#include <QCryptographicHash>

namespace lookup {

namespace {

constexpr uint32_t kLbaOffset = 150;        // the two seconds before LBA 0
constexpr uint32_t kSessionGap = 11400;     // lead-out and lead-in between two sessions
constexpr int kCtdbEntries = 100;

// The tracks the ids count: every track up to the last audio track; the
// audio ends where the data session's gap begins, or at the lead-out.
struct AudioSession {
    int Count = 0;             // tracks from the first
    uint32_t End = 0;          // LBA after the last counted track
};

AudioSession FindAudioSession(const std::vector<TocTrack>& tracks, uint32_t leadOutLba)
{
    AudioSession s;
    s.End = leadOutLba;
    s.Count = static_cast<int>(tracks.size());
    while (s.Count > 1 && !tracks[s.Count - 1].Audio) {
        const uint32_t dataStart = tracks[s.Count - 1].Lba;
        s.End = dataStart > kSessionGap ? dataStart - kSessionGap : dataStart;
        --s.Count;
    }
    return s;
}

QString MusicBrainzIds(const std::vector<TocTrack>& tracks, const AudioSession& s, QString* submitUrl)
{
    if (s.Count < 1 || s.Count > 99)
        return QString();
    int offsets[100] = {};
    offsets[0] = static_cast<int>(s.End + kLbaOffset);
    for (int i = 0; i < s.Count; ++i)
        offsets[i + 1] = static_cast<int>(tracks[i].Lba + kLbaOffset);
    DiscId* disc = discid_new();
    QString id;
    if (discid_put(disc, 1, s.Count, offsets)) {
        id = QString::fromLatin1(discid_get_id(disc));
        *submitUrl = QString::fromLatin1(discid_get_submission_url(disc));
    }
    discid_free(disc);
    return id;
}

// SHA-1 of the audio tracks' starts after the first and the audio's end,
// each relative to the first audio track, as eight upper-case hex digits,
// padded with zeros to 100 entries; in base64 with '.', '_' and '-' for
// '+', '/' and '='.
QString CtdbTocId(const std::vector<TocTrack>& tracks, const AudioSession& s)
{
    std::vector<uint32_t> audio;
    for (int i = 0; i < s.Count; ++i)
        if (tracks[i].Audio)
            audio.push_back(tracks[i].Lba);
    if (audio.empty() || audio.size() > 99)
        return QString();
    QByteArray text;
    for (size_t i = 1; i < audio.size(); ++i)
        text += QByteArray::number(audio[i] - audio[0], 16).toUpper().rightJustified(8, '0');
    text += QByteArray::number(s.End - audio[0], 16).toUpper().rightJustified(8, '0');
    text += QByteArray((kCtdbEntries - static_cast<int>(audio.size())) * 8, '0');
    QByteArray id = QCryptographicHash::hash(text, QCryptographicHash::Sha1).toBase64();
    id.replace('+', '.').replace('/', '_').replace('=', '-');
    return QString::fromLatin1(id);
}

} // namespace

LookupIds ComputeLookupIds(const std::vector<TocTrack>& tracks, uint32_t leadOutLba)
{
    LookupIds ids;
    if (tracks.empty())
        return ids;
    const AudioSession s = FindAudioSession(tracks, leadOutLba);
    ids.MusicBrainzId = MusicBrainzIds(tracks, s, &ids.MusicBrainzSubmitUrl);
    ids.CtdbTocId = CtdbTocId(tracks, s);
    return ids;
}

} // namespace lookup
