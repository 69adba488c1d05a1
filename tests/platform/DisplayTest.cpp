#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/Display.h"

namespace {

// A display number with no X server behind it (no socket of that number).
std::string UnusedDisplay()
{
    for (int n = 4711; n < 4800; ++n) {
        char socket[64];
        std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", n);
        if (access(socket, F_OK) != 0) {
            char name[16];
            std::snprintf(name, sizeof name, ":%d", n);
            return name;
        }
    }
    return ":4799";
}

TEST(DisplayProblem, OneLineInsteadOfQtsAbort)
{
    const std::string dead = UnusedDisplay();
    struct Case {
        const char* qpa;
        const char* display;
        const char* wayland;
        std::string expected; // empty: go ahead
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "KALVO needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set."},
        {"", "", "", "KALVO needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set."},
        {nullptr, dead.c_str(), nullptr,
         "KALVO cannot open the display \"" + dead + "\" named by DISPLAY: no X server answers there."},
        {"offscreen", nullptr, nullptr, ""},      // the user's choice of platform
        {"offscreen", dead.c_str(), nullptr, ""},
        {nullptr, dead.c_str(), "wayland-0", ""}, // Qt may take Wayland instead
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::DisplayProblem(c.qpa, c.display, c.wayland), c.expected)
            << (c.qpa ? c.qpa : "-") << " " << (c.display ? c.display : "-") << " " << (c.wayland ? c.wayland : "-");
}

} // namespace
