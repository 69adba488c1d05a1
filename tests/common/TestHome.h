#pragma once
// Runs a test program with its own temporary HOME and XDG folders, so no
// test can touch the user's settings profile, CD player database or virtual
// drive configuration, nor play through the desktop's speakers. Lookups stay
// off the network (KALVO_OFFLINE) unless a test turns them on against its own
// loopback server, and their cache lies in the temporary home. platform is
// Qt's platform plugin ("offscreen", or "xcb" on a real X server).
int RunTestsInOwnHome(int argc, char** argv, const char* platform);
