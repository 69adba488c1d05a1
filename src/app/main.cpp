#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/KalvoApp.h"
#include "app/MainFrame.h"
#include "app/VersionInfo.h"
#include "view/SelectCDROMCommand.h"
#include "platform/Display.h"
#include "view/KalvoView.h"

namespace {

// The program has no options of its own; these two answer before any
// display is needed, everything else goes to Qt.
const char kUsage[] =
    "usage: kalvo [--help] [--version] [QT-OPTIONS]\n"
    "Extracts digital audio from audio CDs to WAV and MP3 files.\n"
    "  -h, --help  show this text and exit\n"
    "  --version   show the version and exit\n"
    "QT-OPTIONS are Qt's own (-platform NAME, -display DISPLAY, -style NAME, ...).\n";

// True when the command line asked for one of them and it was answered.
bool AnswerCommandLine(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::fputs(kUsage, stdout);
            return true;
        }
        if (!std::strcmp(argv[i], "--version")) {
            std::printf("KALVO %s\n", qPrintable(CVersionInfo().GetFileVersionText()));
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (AnswerCommandLine(argc, argv))
        return 0;
    // Past a file-size limit (ulimit -f) a write fails with EFBIG and the
    // recording removes its file; the signal would kill the program first.
    std::signal(SIGXFSZ, SIG_IGN);
    // No display, or one that does not answer: one line, not Qt's abort.
    const std::string displayProblem = platform::DisplayProblem();
    if (!displayProblem.empty()) {
        std::fprintf(stderr, "%s\n", displayProblem.c_str());
        return 1;
    }
    // The drive selection of the start-up and of Device > Select CD-ROM.
    CMainFrame::SetSelectCDROMRunner([](CMainFrame& frame, CKalvoDoc& doc) {
        return RunSelectCDROMDialog(doc, frame.GetActiveView(), &frame);
    });
    CKalvoApp theApp;
    return theApp.Run(argc, argv);
}
