#pragma once
// The table of contents of the inserted disc.
#include <QString>
#include <cstdint>

#include "scsi/Msf.h"

constexpr int kMaxTocEntries = 101;   // tracks, lead-out (or the Whole CD entry)
constexpr uint8_t kWholeCdNumber = 101;
constexpr uint8_t kTocInvalid = 255;  // First/Last after a failed read

struct TOCEntry {
    uint8_t Number = 0;        // own index; kWholeCdNumber for the Whole CD entry
    uint8_t SongNumber = 0;
    MSF Start;                 // absolute time (LBA + 150 for audio tracks)
    MSF End;                   // last frame of the track
    MSF Length;                // End - Start + 1
    uint8_t Audio = 0;         // control bit 2 clear
    uint8_t Control = 0;       // ADR/control byte as reported
    uint8_t CopyPermitted = 0; // control bit 1 set
    QString Title;
};

struct TOCInfo {
    uint8_t First = kTocInvalid;  // 0 after a good read
    uint8_t Last = kTocInvalid;   // index of the last track entry
    uint8_t FirstNumber = 1;      // the first track's number as the drive reports it
    QString MediaIdentity;
    QString Artist;
    QString Title;
    TOCEntry Entries[kMaxTocEntries];

    void Clear() { *this = TOCInfo(); First = Last = 0; }
    bool IsValid() const { return First != kTocInvalid && Last != kTocInvalid; }
    int TrackCount() const { return IsValid() ? Last - First + 1 : 0; }
};

// ReadTOC's answer when the drive's table of contents was refused as
// inconsistent (the request itself succeeded).
constexpr int kTocRefused = -6;
// ReadCdText's answer when the request succeeded but carried no CD-Text
// (none on the disc, a bad CRC, a short answer, double-byte text only).
constexpr int kNoCdText = -7;

// Checks a READ TOC (format 0, LBA) response of `size` bytes (what the
// request returned, at most the buffer; the header's own data length is not
// relied on) before it is modelled. Empty when it can be taken; otherwise the
// reason, for the box.
QString CheckTocResponse(const uint8_t* response, int size);
// Fills `toc` from a response CheckTocResponse accepted (entries, ends, lengths).
void ModelToc(const uint8_t* response, TOCInfo& toc);
