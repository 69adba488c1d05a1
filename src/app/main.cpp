#include <cstdio>
#include <string>

#include "app/KalvoApp.h"
#include "app/MainFrame.h"
#include "devices/SelectCDROMDlg.h"
#include "platform/Display.h"
#include "view/KalvoView.h"

int main(int argc, char** argv)
{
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
