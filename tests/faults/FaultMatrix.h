#pragma once
// The fault matrix: every way a recording can fail, once through F12 in the
// program and once through kalvo-rip. Each row names the fault and what the
// user is left with on each path: the message (the one box, or kalvo-rip's
// line on stderr), a trace line, the result code (kalvo-rip: exit status)
// and the files in the chosen folder afterwards.
#include <QString>
#include <QStringList>

namespace faults {

enum class Fault {
    ReadErrorClears,      // blocks 30-31 fail twice with 03/11/05, then read
    ReadErrorStays,       // block 30 always fails
    BecomingReady,        // the disc was just loaded: 02/04/01 for 3 s
    BecomingReadyAtOnce,  // the same, recording before the table of contents is read again
    NoMedium,             // the tray is empty
    TrayOpened,           // ejected while the track is recorded
    NeverCompletes,       // READ CD requests never complete
    DiskFullWav,          // the file may not grow past 100000 bytes
    DiskFullMp3,          // the same while encoding MP3 (8000 bytes)
    FolderUnwritable,     // the folder is /proc
    TargetHeld,           // another program holds the WAV file (an exclusive lock) while it writes it
    TargetHeldMp3,        // the same for the MP3 file
    EncoderMissing,       // no libbladeenc.so
    CdPlayerIniFull,      // Edit CD-Info OK while cdplayer.ini cannot be replaced (disk full)
    TagFull,              // the MP3 may take its tags and almost all of its audio
    DanglingLink,         // a link to a file outside the folder (not there yet) under the track's name
    FifoUnderName,        // a FIFO under the track's name
};

constexpr int kNotReached = 999;   // F12 stopped before the extraction loop
constexpr int kNoPath = -999;      // the fault cannot be made on this path

struct Outcome {
    const char* message;   // a part of the only message ("" none)
    const char* trace;     // a trace line that must be there
    int code;              // result code, or kalvo-rip's exit status
    QStringList files;     // the chosen folder's files afterwards
};

struct Row {
    const char* name;
    Fault fault;
    int mode;              // save mode: 0 WAV, 1 MP3
    Outcome gui;
    Outcome rip;           // rip.code kNoPath: the row does not apply (rip.message tells why)
};

extern const Row kRows[];
extern const int kRowCount;

// The bytes another writer has in its file while it holds it.
inline const char kOtherWritersBytes[] = "another program's file, still being written";

} // namespace faults
