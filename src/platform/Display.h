#pragma once
// Whether the program can open its windows, checked before Qt starts: Qt
// ends the process with an abort when its display is missing or does not
// answer, and a user should get one clear line instead.
#include <string>

namespace platform {

// The values of QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (nullptr or
// empty when unset). Empty result: go ahead; otherwise the line to print.
// A DISPLAY is tried with a real X connection (libxcb, loaded only for
// this); when the library is not there, Qt is left to judge.
std::string DisplayProblem(const char* qpaPlatform, const char* display, const char* waylandDisplay);

// The same for the process's own environment.
std::string DisplayProblem();

} // namespace platform
