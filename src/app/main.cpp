#include <cstdio>
#include <cstdlib>

#include "app/KalvoApp.h"

int main(int argc, char** argv)
{
    const char* platformName = std::getenv("QT_QPA_PLATFORM");
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !platformName) {
        std::fprintf(stderr, "KALVO needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set.\n");
        return 1;
    }
    CKalvoApp app(argc, argv);
    return app.Run();
}
