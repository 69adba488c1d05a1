// Entry point of the tests on a real X server: as the other test programs
// (own HOME and configuration, no sound, no network), but on the display the
// test was started with (xvfb-run gives it a virtual screen).
#include "common/TestHome.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "no DISPLAY: run this under xvfb-run\n");
        return 2;
    }
    return RunTestsInOwnHome(argc, argv, "xcb");
}
