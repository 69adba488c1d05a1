#pragma once
// Names and paths of recorded files: one track's name in the three naming
// modes, the proposal of the save-file dialog, and the paths of several
// tracks in the chosen folder. A name never leaves that folder and is never
// a hidden file: slashes are replaced, leading dots go, names left empty
// fall back to the numbered default name, and a name is cut to the file
// system's 255 bytes (with ".wav").
#include <QString>

struct TOCInfo;

namespace naming {

enum FilenameMode { kSongTitle = 0, kDefaultNumbered = 1, kCompiled = 2 };

// The longest file name (bytes) and the room left for a name before ".wav"/".mp3".
constexpr int kMaxFileNameBytes = 255;
constexpr int kMaxStemBytes = kMaxFileNameBytes - 4;

// A title that is not empty and does not start with "Title" or "Titel".
bool IsUsableTitle(const QString& title);

// The name of track index (0-based) without folder and extension,
// sanitised and safe (see above).
QString BuildTrackName(int mode, const QString& defaultName, int index, const QString& cdTitle,
                       const QString& artist, const QString& trackTitle);
// The same with the titles of toc.
QString BuildTrackName(int mode, const QString& defaultName, int index, const TOCInfo& toc);

// The save-file dialog's initial name: the default save path followed by
// the current track's name, or by the default name when several tracks are
// selected (or there is no current track). Settings from the profile.
QString BuildProposal(const TOCInfo& toc, int currentIndex, bool multiSelect);
QString BuildProposal(int mode, const QString& defaultSavePath, const QString& defaultName, const TOCInfo& toc,
                      int currentIndex, bool multiSelect);

// The name of a disc's log and cue sheet, without folder and extension:
// its title when usable, else the default name (else "KALVO"), by the same
// rules as a track's name.
QString BuildDiscName(const QString& discTitle, const QString& defaultName);

// folder + name + ".wav"; empty when the path would pass the system's limit.
QString BuildTrackPath(const QString& folder, const QString& name);
// The chosen path up to and including its last "/" (empty without one).
QString FolderOfChosenPath(const QString& chosenPath);

} // namespace naming

// Every "/", "\", "*", "<", ">", ":", "?", '"' and "|" (and control
// characters) becomes "_", in place; returns the length.
int ReplaceInvalidFileChars(QString& name);
