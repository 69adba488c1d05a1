#include <cstdio>
#include <cstdlib>

#include "app/KalvoApp.h"

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "KALVO needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set.\n");
        return 1;
    }
    CKalvoApp theApp;
    return theApp.Run(argc, argv);
}
