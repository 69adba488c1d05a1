#pragma once
// kalvo-rip run again into the folder of an interrupted rip: per track,
// whether its files are there and whole (kept, with their report built
// again), whether only the MP3 of a kept WAV is still to be made, whether
// it is to be recorded, or whether something else stands under its name.
#include "extraction/TrackExtractor.h"

#include <QString>

class AspiDevice;
struct CdRomDevice;
struct TOCInfo;

enum class TrackStep { Record, Kept, Convert, Refuse };

struct TrackPlan {
    TrackStep Step = TrackStep::Record;
    extraction::TrackReport Report;   // Kept and Convert: the kept file's
    QString Refusal;                  // Refuse: the line kalvo-rip ends with
};

TrackPlan PlanTrack(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc, int track, int mode,
                    const QString& wavPath, const QString& mp3Path);
