// kalvo-mkdisc: writes the built-in demo disc, or a generated disc, as a
// .cue sheet with its .bin file, with the disc's CD-Text as TITLE and
// PERFORMER lines.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"

namespace {

// The usage text: on standard output when asked for (--help), else on
// standard error as a usage error.
int Usage(bool asked = false)
{
    std::fprintf(asked ? stdout : stderr,
                 "usage: kalvo-mkdisc [--demo] [--data] [CD-TEXT] OUT.cue\n"
                 "       kalvo-mkdisc --tracks N --seconds S [--data-seconds D] [CD-TEXT] OUT.cue\n"
                 "  --demo            the built-in demo disc (the default)\n"
                 "  --data            the demo disc with its data track (an enhanced CD)\n"
                 "  --tracks N        N audio tracks (1-98) ...\n"
                 "  --seconds S       ... of S seconds each\n"
                 "  --data-seconds D  and a data track of D seconds after them\n"
                 "CD-TEXT (the demo disc has its own; a generated one \"Generated Disc\"):\n"
                 "  --title T         the disc's title\n"
                 "  --performer P     the disc's performer\n"
                 "  --no-cd-text      no TITLE or PERFORMER lines\n"
                 "  --help            show this text\n"
                 "Writes OUT.cue and OUT.bin beside it; never over an existing file.\n");
    return asked ? 0 : 2;
}

bool Number(const char* text, long lo, long hi, long* out)
{
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit fails the write (the temporary files then go)
    // instead of killing the tool with half an image on the disk.
    std::signal(SIGXFSZ, SIG_IGN);
    bool data = false, cdText = true;
    const char* title = nullptr;
    const char* performer = nullptr;
    long tracks = 0, seconds = 0, dataSeconds = 0;
    std::string out;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--demo") {
        } else if (a == "--data") {
            data = true;
        } else if (a == "--tracks" && hasValue) {
            if (!Number(argv[++i], 1, 98, &tracks))
                return std::fprintf(stderr, "kalvo-mkdisc: --tracks takes 1 to 98\n"), 2;
        } else if (a == "--seconds" && hasValue) {
            if (!Number(argv[++i], 1, 4440, &seconds))
                return std::fprintf(stderr, "kalvo-mkdisc: --seconds takes 1 to 4440\n"), 2;
        } else if (a == "--data-seconds" && hasValue) {
            if (!Number(argv[++i], 1, 4440, &dataSeconds))
                return std::fprintf(stderr, "kalvo-mkdisc: --data-seconds takes 1 to 4440\n"), 2;
        } else if (a == "--title" && hasValue) {
            title = argv[++i];
        } else if (a == "--performer" && hasValue) {
            performer = argv[++i];
        } else if (a == "--no-cd-text") {
            cdText = false;
        } else if (a == "-h" || a == "--help") {
            return Usage(true);
        } else if (a[0] != '-' && out.empty()) {
            out = a;
        } else {
            return Usage();
        }
    }
    // --data belongs to the demo disc; a generated one takes --data-seconds
    if (out.empty() || (tracks > 0) != (seconds > 0) || (dataSeconds > 0 && tracks == 0) || (data && tracks > 0))
        return Usage();
    const size_t slash = out.rfind('/');
    const std::string outName = slash == std::string::npos ? out : out.substr(slash + 1);
    if (outName.size() <= 4 || outName.compare(outName.size() - 4, 4, ".cue") != 0) {
        std::fprintf(stderr, "kalvo-mkdisc: %s: the name of the cue sheet must end with .cue\n", out.c_str());
        return 2;
    }
    if (tracks * seconds + dataSeconds > 80 * 60) {
        std::fprintf(stderr, "kalvo-mkdisc: at most 80 minutes fit on a disc\n");
        return 2;
    }
    aspi::DiscPtr disc = tracks > 0
        ? aspi::MakeGeneratedDisc(static_cast<int>(tracks), static_cast<uint32_t>(seconds * 75),
                                  static_cast<uint32_t>(dataSeconds * 75))
        : aspi::MakeDemoDisc(data);
    if (!disc) {
        std::fprintf(stderr, "kalvo-mkdisc: the disc could not be made\n");
        return 1;
    }
    aspi::CDiscImage image = *disc;
    if (tracks > 0) {
        image.m_Title = "Generated Disc";
        image.m_Performer = "kalvo-mkdisc";
        for (aspi::CDiscTrack& t : image.m_Tracks) {
            char name[16];
            std::snprintf(name, sizeof name, "Tone %02u", t.m_Number);
            if (t.m_Audio)
                t.m_Title = name;
        }
    }
    if (title)
        image.m_Title = title;
    if (performer)
        image.m_Performer = performer;
    if (!cdText) {
        image.m_Title.clear();
        image.m_Performer.clear();
        for (aspi::CDiscTrack& t : image.m_Tracks)
            t.m_Title.clear(), t.m_Performer.clear();
    }
    std::string error;
    if (aspi::WriteCueSheet(image, out, &error) != 0) {
        std::fprintf(stderr, "kalvo-mkdisc: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s: %zu tracks, %u blocks\n", out.c_str(), image.m_Tracks.size(), image.m_LeadOut);
    return 0;
}
