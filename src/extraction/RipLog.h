#pragma once
// The proof of a rip of several tracks: "<disc title>.log" (drive, read
// settings, table of contents, per track the range, every failed read and
// the checksums, and whether every track was read without an error) and
// "<disc title>.cue" naming the files (the data tracks in none), which
// describes the disc again when loaded; both UTF-8, beside the files. A
// recording feeds it: BeginDisc, TrackDone for each track, EndDisc.
#include "extraction/TrackExtractor.h"
#include "scsi/CdRomDevice.h"
#include "scsi/Toc.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

namespace lookup {
class CAccurateRipLookup;
struct AccurateRipDisc;
}

namespace extraction {

// What the log tells of the disc and the drive before any track.
struct RipDisc {
    QString Program;              // "KALVO", "kalvo-rip"
    QString Version;
    QString Vendor, Product, Revision, ReadMode;
    int SectorsPerRead = 27;
    bool Retries = true;
    bool TrimStart = false, TrimEnd = false;
    int Threshold = 0;
    bool SetSpeed = false;
    int Speed = 0;
    uint8_t SaveMode = SaveWav;
    TOCInfo Toc;
    QString Catalog;                        // 13 digits or empty
    QString Isrc[kMaxTocEntries];           // per track, 12 characters or empty
    uint32_t PregapStart[kMaxTocEntries];   // LBA of INDEX 00; the track's start when it has none
    ReadOptions Reading;                    // read method and offset (the profile's until set)
    std::vector<uint32_t> Indexes[kMaxTocEntries];   // per track, the LBAs where INDEX 02, 03, ... begin
};

// The drive, the read settings of the profile and the table of contents
// (a Whole CD entry in the lead-out's place gives the lead-out back); no
// catalogue number, ISRC or pregap yet (ReadDiscExtras adds them).
RipDisc DescribeRip(const QString& program, const CdRomDevice& dev, const TOCInfo& toc, uint8_t saveMode);
// Start LBA of track index i (0-based), as the drive reported it in its
// table of contents: the address the log, the ids and the cue count with.
uint32_t TrackLba(const TOCInfo& toc, int index);
uint32_t LeadOutLba(const TOCInfo& toc);
// The blocks of track index i: up to the next track, or for the last audio
// track before a data session up to where its session ends.
uint32_t TrackBlocks(const TOCInfo& toc, int index);
constexpr uint32_t kSessionGapBlocks = 11400;   // lead-out, lead-in and pregap between two sessions
// The log's disc id lines: AccurateRip, freedb, MusicBrainz (with its
// submission address) and CTDB, all from the same table of contents.
QStringList DiscIdLines(const TOCInfo& toc);
// The disc as the AccurateRip database names it.
lookup::AccurateRipDisc AccurateRipDiscOf(const TOCInfo& toc);

// The final line of a log.
extern const char* const kRipAllClean;
extern const char* const kRipMayBeInexact;
extern const char* const kRipSuspicious;
extern const char* const kRipIncomplete;
// The log's last line: "Log SHA-256: " and the SHA-256 (hex) of the bytes before it.
extern const char* const kLogShaPrefix;
QByteArray LogSha256(const QByteArray& text);

class CRipLog {
public:
    // A log of a recording of several tracks into folder: the disc described
    // and its extras read from the drive. An earlier rip's log or cue sheet
    // is never replaced: when either name is taken, the log takes the name
    // "<title> (2)" and so on. Null only when no such name is free; *existing
    // then names the last one tried.
    static std::unique_ptr<CRipLog> Begin(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc,
                                          const QString& program, uint8_t saveMode, const QString& folder,
                                          const QString& defaultName, QString* existing);
    // kalvo-rip going on with an interrupted rip: when the disc's own log
    // name holds an incomplete log of this disc (unchanged since it was
    // written), this log takes that name and replaces it, so one log covers
    // the tracks of both runs. True when it does.
    bool ContinueEarlier();
    // An earlier log stands under the disc's own log name (this one took "<title> (2)" or the like).
    bool BesideAnEarlierLog() const;
    // Asks the AccurateRip database for the disc in the background; its
    // answer goes into the log's lines (EndDisc waits for it, at most the
    // lookup's time-out from now).
    void StartLookups();
    // folder ends with "/"; the two names come from the disc's title by the
    // file name rules (never outside the folder), defaultName when unusable.
    void BeginDisc(const QString& folder, const QString& defaultName, const RipDisc& disc);
    void TrackDone(const TrackReport& report);
    // The read method and offset of this rip, where they are not the profile's.
    void SetReadOptions(const ReadOptions& options) { m_Disc.Reading = options; }
    // Writes both files. 0, else -1 with the reason in *error.
    int EndDisc(QString* error);

    QString LogPath() const { return m_Folder + m_Name + QStringLiteral(".log"); }
    QString CuePath() const { return m_Folder + m_Name + QStringLiteral(".cue"); }
    QString LogText() const;
    QString CueText() const;
    // The final line for the tracks done so far.
    QString Verdict() const;

private:
    bool NameTaken() const;   // something stands under the log's or the cue sheet's name
    QStringList DataTrackLines(int index) const;

    QString m_Folder;
    QString m_Name;
    QString m_BaseName;           // the name before any " (2)"
    RipDisc m_Disc;
    std::vector<TrackReport> m_Tracks;
    bool m_ReplaceOwn = false;   // the files of an interrupted rip of the same disc may be rewritten
    std::shared_ptr<lookup::CAccurateRipLookup> m_AccurateRip;
};

// Fills the catalogue number (READ SUB-CHANNEL format 2), the ISRCs (format
// 3), the start of each pregap (the position's index after a SEEK, found
// by halving the end of the track before) and of each further index. What
// the drive will not tell is left as it was.
void ReadDiscExtras(AspiDevice& device, const CdRomDevice& dev, RipDisc& disc);
// The part of ReadDiscExtras that finds INDEX 02 and later in each audio
// track (after the pregaps are known).
void ReadTrackIndexes(AspiDevice& device, const CdRomDevice& dev, RipDisc& disc);

} // namespace extraction
