#include "RipOptions.h"

#include "extraction/ReadMethod.h"
#include "extraction/ReadOffset.h"

#include <QStringList>
#include <algorithm>
#include <cstring>

const char* const kRipUsage =
    "Usage: kalvo-rip --list\n"
    "       kalvo-rip [--drive D | --image FILE.cue] [--tracks 1,3-5 | all]\n"
    "                 [--mode wav|mp3|wav-then-mp3|wav-then-mp3-delete|flac] [--bitrate N]\n"
    "                 [--read burst|secure|test-and-copy] [--offset N]\n"
    "                 [--out FOLDER] [--offline] [--release N] [--store-titles]\n"
    "                 [--verbose]\n"
    "       kalvo-rip [--drive D | --image FILE.cue] --verify LOG [--offset N]\n"
    "       kalvo-rip [--drive D | --image FILE.cue] --find-offset [--save]\n"
    "\n"
    "Records audio tracks of a CD to WAV, MP3 or FLAC files, as KALVO's Record command does.\n"
    "\n"
    "  --list            show the CD-ROM drives with their letters, read modes and discs\n"
    "                    (a virtual drive with the image it holds)\n"
    "  --drive D         record from drive D (default: the first CD-ROM drive)\n"
    "  --image FILE.cue  record from a disc image through a virtual drive (this run only)\n"
    "  --tracks LIST     the tracks to record: numbers and ranges (1,3-5) or all (default);\n"
    "                    0 is a hidden track before track 1 (all includes it)\n"
    "  --mode MODE       wav, mp3 (encoded while reading), wav-then-mp3,\n"
    "                    wav-then-mp3-delete, or flac (encoded while reading, at\n"
    "                    the Options' FLAC level, FlacLevel=0-8, default 5)\n"
    "                    (default: the Options' save mode)\n"
    "  --bitrate N       MP3 bit rate in kbit/s: 64 80 96 112 128 160 192 224 256 320\n"
    "                    (default: the Options' bit rate)\n"
    "  --out FOLDER      where the files go (default: the Options' save path)\n"
    "  --read METHOD     burst (each block once), secure (every sample read until\n"
    "                    it proves itself, C2 error pointers where the drive has\n"
    "                    them) or test-and-copy (the track twice, CRCs compared)\n"
    "                    (default: the Options' read method)\n"
    "  --offset N        the drive's read offset in samples, -5880 to 5880, for\n"
    "                    this run, its recording or its --verify (default: the\n"
    "                    drive's setting, ReadOffset)\n"
    "  --verify LOG      read the tracks of a rip log again and compare their\n"
    "                    checksums: each track \"same\" or \"differs\" (with the\n"
    "                    blocks that differ, found against the WAV files)\n"
    "  --find-offset     find the drive's read offset: the first tracks of a disc\n"
    "                    the AccurateRip database holds are read and every offset\n"
    "                    within 5 blocks (2940 samples) either way is tried; the\n"
    "                    offsets that match are shown with their confidence\n"
    "  --save            with --find-offset: store the best as the drive's\n"
    "                    ReadOffset in the profile\n"
    "  --offline         no lookup in the AccurateRip database or MusicBrainz\n"
    "                    (no network request at all; the cache is still read)\n"
    "  --release N       the MusicBrainz release to take the titles from, when it\n"
    "                    knows several of the disc (they are listed without it)\n"
    "  --store-titles    keep the titles looked up in MusicBrainz (or read from\n"
    "                    CD-Text) in cdplayer.ini, so the next run needs no lookup\n"
    "  --verbose         print the trace lines of the recording\n"
    "  --help            show this text\n"
    "\n"
    "The drive's read mode, the file names (title, numbered default name or the\n"
    "compiled pattern), silence trimming and the read settings come from KALVO's\n"
    "profile (~/.config/BRELLWICK/KALVO.conf); titles from cdplayer.ini, else\n"
    "from MusicBrainz (the disc id is sent to <MusicBrainzUrl>/ws/2/discid/),\n"
    "else from the disc's CD-Text; MP3 tags then also carry each track's\n"
    "artist, the album artist, the date, the ISRC and the MusicBrainz ids.\n"
    "Several tracks, or every audio track, leave \"<disc title>.log\" (drive,\n"
    "settings, TOC, reading errors, CRC-32 and AccurateRip checksums) and\n"
    "\"<disc title>.cue\" beside the files, unless the Options turn it off\n"
    "(WriteLogAndCue=0). Titles that repeat get \" (2)\", \" (3)\" in their names.\n"
    "The log also gives the disc's ids (AccurateRip, freedb, MusicBrainz, CTDB)\n"
    "and, per track, what the AccurateRip database says of its checksums (the\n"
    "response is kept in ~/.cache/BRELLWICK/accuraterip/). [Lookup] Enabled=0\n"
    "in the profile turns every lookup off, as --offline does for one run.\n"
    "In the mp3 and flac modes, several tracks are encoded on worker threads,\n"
    "one per core this process may use (EncoderThreads=N sets another count),\n"
    "while the drive reads the next tracks; MP3 and FLAC files get ReplayGain\n"
    "tags of the track and the album (WriteReplayGain=0 turns them off).\n"
    "Existing files are never overwritten. The table of contents is printed first;\n"
    "a terminal shows a progress bar, a pipe gets one line per track.\n"
    "Exit status: 0 when every asked track was written, 1 on a failure (nothing\n"
    "half-written is left), 2 for a usage error, 3 when every asked track was\n"
    "written but secure reading left suspicious positions (the log and the\n"
    "track lines name them); with --verify 0 when every track is the same,\n"
    "1 otherwise.\n";

namespace {

struct ModeName {
    const char* name;
    int mode;
};
const ModeName kModes[] = {{"wav", 0}, {"mp3", 1}, {"wav-then-mp3", 2}, {"wav-then-mp3-delete", 3}, {"flac", 4}};
const int kBitrates[] = {64, 80, 96, 112, 128, 160, 192, 224, 256, 320};

} // namespace

QString ParseTrackList(const QString& text, RipOptions& options)
{
    options.tracks.clear();
    if (text == QLatin1String("all")) {
        options.allTracks = true;
        return QString();
    }
    options.allTracks = false;
    const QString bad = QStringLiteral("--tracks: \"%1\" is not a list such as 1,3-5 or all").arg(text);
    if (text.isEmpty())
        return bad;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QStringList ends = part.split(QLatin1Char('-'));
        if (ends.size() > 2)
            return bad;
        bool ok1 = false, ok2 = false;
        const int from = ends[0].toInt(&ok1);
        const int to = ends.size() == 2 ? ends[1].toInt(&ok2) : (ok2 = true, from);
        if (!ok1 || !ok2 || from < 0 || to < from || to > 99)
            return bad;
        for (int t = from; t <= to; ++t)
            if (std::find(options.tracks.begin(), options.tracks.end(), t) == options.tracks.end())
                options.tracks.push_back(t);
    }
    return QString();
}

QString ParseRipOptions(int argc, char** argv, RipOptions& options)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        auto value = [&](QString& v) {
            if (i + 1 >= argc)
                return false;
            v = QString::fromLocal8Bit(argv[++i]);
            return true;
        };
        QString v;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--list") {
            options.list = true;
        } else if (arg == "--offline") {
            options.offline = true;
        } else if (arg == "--find-offset") {
            options.findOffset = true;
        } else if (arg == "--save") {
            options.save = true;
        } else if (arg == "--store-titles") {
            options.storeTitles = true;
        } else if (arg == "--release") {
            bool ok = false;
            if (!value(v))
                return "--release needs a number (kalvo-rip lists the releases when it is missing)";
            options.release = v.toInt(&ok);
            if (!ok || options.release < 1 || options.release > 999)
                return QStringLiteral("--release: \"%1\" is not a release number").arg(v);
        } else if (arg == "--verbose" || arg == "-v") {
            options.verbose = true;
        } else if (arg == "--drive") {
            if (!value(v))
                return "--drive needs a drive letter";
            if (v.endsWith(':'))
                v.chop(1);
            if (v.size() != 1 || !v[0].isLetter())
                return QStringLiteral("--drive: \"%1\" is not a drive letter").arg(v);
            options.drive = static_cast<char>(v[0].toUpper().toLatin1());
        } else if (arg == "--image") {
            if (!value(v) || v.isEmpty())
                return "--image needs a .cue file";
            options.image = v;
        } else if (arg == "--tracks") {
            if (!value(v))
                return "--tracks needs a list such as 1,3-5 or all";
            const QString error = ParseTrackList(v, options);
            if (!error.isEmpty())
                return error;
        } else if (arg == "--mode") {
            if (!value(v))
                return "--mode needs wav, mp3, wav-then-mp3, wav-then-mp3-delete or flac";
            options.mode = -1;
            for (const ModeName& m : kModes)
                if (v == QLatin1String(m.name))
                    options.mode = m.mode;
            if (options.mode < 0)
                return QStringLiteral("--mode: \"%1\" is not wav, mp3, wav-then-mp3, wav-then-mp3-delete or flac").arg(v);
        } else if (arg == "--bitrate") {
            if (!value(v))
                return "--bitrate needs a number";
            const int rate = v.toInt();
            if (std::find(std::begin(kBitrates), std::end(kBitrates), rate) == std::end(kBitrates))
                return QStringLiteral("--bitrate: %1 is not one of 64 80 96 112 128 160 192 224 256 320").arg(v);
            options.bitrate = rate;
        } else if (arg == "--verify") {
            if (!value(v) || v.isEmpty())
                return "--verify needs a rip log";
            options.verify = v;
        } else if (arg == "--read") {
            const QString names = QStringLiteral("burst, secure or test-and-copy");
            if (!value(v))
                return "--read needs " + names;
            extraction::ReadMethod method;
            if (!extraction::ParseReadMethod(v.toUtf8().constData(), &method))
                return QStringLiteral("--read: \"%1\" is not %2").arg(v, names);
            options.readMethod = static_cast<int>(method);
        } else if (arg == "--offset") {
            if (!value(v))
                return "--offset needs a number of samples";
            bool ok = false;
            const int n = v.toInt(&ok);
            if (!ok || !extraction::ValidReadOffset(n))
                return QStringLiteral("--offset: \"%1\" is not a number of samples from %2 to %3")
                    .arg(v).arg(-extraction::kMaxReadOffset).arg(extraction::kMaxReadOffset);
            options.offsetGiven = true;
            options.offset = n;
        } else if (arg == "--out") {
            if (!value(v) || v.isEmpty())
                return "--out needs a folder";
            options.out = v;
        } else {
            return QStringLiteral("unknown option \"%1\" (kalvo-rip --help shows them)").arg(arg);
        }
    }
    if (options.save && !options.findOffset)
        return "--save goes with --find-offset";
    if (options.drive && !options.image.isEmpty())
        return "--drive and --image exclude each other";
    return QString();
}
