// Test entry point: Qt on the offscreen platform, in a temporary home of the
// program's own (common/TestHome.h).
#include "common/TestHome.h"

int main(int argc, char** argv) { return RunTestsInOwnHome(argc, argv, "offscreen"); }
