#pragma once
// Test Record: switch the drive to audio blocks with its read mode, read 27
// blocks of the first track and tell the user how it went.
#include <QString>

struct CdRomDevice;

// modeName: the read mode's name as the dialog shows it. Returns 1 when the
// read succeeded in the right byte order, 0 otherwise (a failed read, or
// audio that looks byte-swapped; every outcome has been shown to the user).
int TestRecord(CdRomDevice device, const QString& modeName);
