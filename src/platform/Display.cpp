#include "platform/Display.h"

#include <dlfcn.h>

#include <cstdlib>

namespace platform {

namespace {

bool IsSet(const char* value) { return value && *value; }

// 1 when an X server answers at display, 0 when none does, -1 when there
// is no libxcb to ask.
int XServerAnswers(const char* display)
{
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!xcb)
        return -1;
    using Connect = void* (*)(const char*, int*);
    using HasError = int (*)(void*);
    using Disconnect = void (*)(void*);
    auto connect = reinterpret_cast<Connect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(dlsym(xcb, "xcb_disconnect"));
    int answer = -1;
    if (connect && hasError && disconnect) {
        int screen = 0;
        void* connection = connect(display, &screen); // never null: an error object at worst
        answer = hasError(connection) ? 0 : 1;
        disconnect(connection);
    }
    dlclose(xcb);
    return answer;
}

} // namespace

std::string DisplayProblem(const char* qpaPlatform, const char* display, const char* waylandDisplay)
{
    if (IsSet(qpaPlatform) || IsSet(waylandDisplay))
        return {}; // a platform chosen by the user, or Wayland: Qt decides
    if (!IsSet(display))
        return "KALVO needs a graphical display: no DISPLAY or WAYLAND_DISPLAY is set.";
    if (XServerAnswers(display) == 0)
        return std::string("KALVO cannot open the display \"") + display +
               "\" named by DISPLAY: no X server answers there.";
    return {};
}

std::string DisplayProblem()
{
    return DisplayProblem(std::getenv("QT_QPA_PLATFORM"), std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
}

} // namespace platform
