#pragma once
// A generated disc for the offset search tests: three 700-block tracks of
// noise written as a cue sheet and its image, and the AccurateRip
// database's record of them (confidence 3).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <vector>

#include "common/AccurateRipFile.h"
#include "extraction/OffsetDetection.h"
#include "extraction/RipChecksums.h"
#include "lookup/AccurateRipLookup.h"

struct OffsetTestDisc {
    static constexpr uint32_t kTrackBlocks = 700;
    std::vector<uint8_t> truth;

    OffsetTestDisc() : truth(size_t(3 * kTrackBlocks) * 2352)
    {
        uint32_t x = 12345;
        for (uint8_t& b : truth)
            b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    }
    QString Write(const QString& folder) const
    {
        const QByteArray image(reinterpret_cast<const char*>(truth.data()), qsizetype(truth.size()));
        QFile bin(folder + "/noise.bin");
        if (!bin.open(QIODevice::WriteOnly) || bin.write(image) != image.size())
            return QString();
        QFile cue(folder + "/noise.cue");
        if (!cue.open(QIODevice::WriteOnly))
            return QString();
        cue.write("FILE \"noise.bin\" BINARY\n"
                  "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n"
                  "  TRACK 02 AUDIO\n    INDEX 01 00:09:25\n"
                  "  TRACK 03 AUDIO\n    INDEX 01 00:18:50\n");
        return cue.fileName();
    }
    // The database's record of the true audio.
    QByteArray Response() const
    {
        std::vector<RipTocTrack> toc{{0, true}, {kTrackBlocks, true}, {2 * kTrackBlocks, true}};
        const RipDiscIds ids = ComputeDiscIds(toc, 3 * kTrackBlocks);
        std::vector<ArTestEntry> entries;
        for (int t = 0; t < 3; ++t) {
            const uint8_t* track = truth.data() + size_t(t) * kTrackBlocks * 2352;
            CRipChecksums sums(kTrackBlocks, t == 0, t == 2);
            sums.Add(track, size_t(kTrackBlocks) * 2352);
            entries.push_back({3, sums.AccurateRipV1(), extraction::Frame450Crc(track + 450 * 2352)});
        }
        return ArRecord(ids.AccurateRipId1, ids.AccurateRipId2, ids.FreedbId, entries);
    }
    QByteArray Path() const
    {
        std::vector<RipTocTrack> toc{{0, true}, {kTrackBlocks, true}, {2 * kTrackBlocks, true}};
        const RipDiscIds ids = ComputeDiscIds(toc, 3 * kTrackBlocks);
        const lookup::AccurateRipDisc disc{ids.AudioTracks, ids.AccurateRipId1, ids.AccurateRipId2, ids.FreedbId};
        return "/" + lookup::AccurateRipPath(disc).toUtf8();
    }
};

