#pragma once
// The command line of kalvo-rip.
#include <QString>
#include <vector>

struct RipOptions {
    bool help = false;
    bool list = false;
    bool verbose = false;
    char drive = 0;              // 0: the first CD-ROM
    QString image;               // a .cue sheet: a virtual drive over it for this run
    bool allTracks = true;
    std::vector<int> tracks;     // 1-based (0: the hidden track), in the order given, without repeats
    int mode = -1;               // -1: the profile's "SaveMode"
    int bitrate = 0;             // 0: the profile's "MP3Bitrate"
    QString out;                 // empty: the profile's "DefaultSavePath"
    QString verify;              // a rip log: read its tracks again and compare
    int readMethod = -1;         // -1: the profile's "ReadMethod"; else extraction::ReadMethod
    bool offsetGiven = false;    // --offset: the drive's read offset for this run
    int offset = 0;              // samples
    bool offline = false;        // no lookup reaches the network
    int release = 0;             // 1-based: the MusicBrainz release to take titles from
    bool storeTitles = false;    // keep the looked-up titles in cdplayer.ini
    bool findOffset = false;     // find the drive's read offset with the AccurateRip database
    bool save = false;           // with findOffset: store it as the drive's ReadOffset
};

// Empty on success, else the one line that says what is wrong.
QString ParseRipOptions(int argc, char** argv, RipOptions& options);
// "1,3-5" or "all"; empty on success.
QString ParseTrackList(const QString& text, RipOptions& options);

extern const char* const kRipUsage;
