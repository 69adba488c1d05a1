#include <cstdio>
#include <cstdlib>

#include "app/KalvoApp.h"
#include "app/MainFrame.h"
#include "devices/SelectCDROMDlg.h"
#include "view/KalvoView.h"

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "KALVO needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set.\n");
        return 1;
    }
    // The drive selection of the start-up and of Device > Select CD-ROM.
    CMainFrame::SetSelectCDROMRunner([](CMainFrame& frame, CKalvoDoc& doc) {
        return RunSelectCDROMDialog(doc, frame.GetActiveView(), &frame);
    });
    CKalvoApp theApp;
    return theApp.Run(argc, argv);
}
