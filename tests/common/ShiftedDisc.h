#pragma once
// A generated disc whose image holds the audio moved by a number of
// samples, as a drive with that read offset reads it, and the AccurateRip
// database's record of the true audio, for the offset search tests.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <vector>

#include "common/AccurateRipFile.h"
#include "extraction/OffsetDetection.h"
#include "extraction/RipChecksums.h"
#include "lookup/AccurateRipLookup.h"

// A disc of three 700-block tracks whose image is the true audio moved by
// `offset` samples, as a drive with that read offset gives it: the sample
// read at p + offset is the true sample p.
struct ShiftedDisc {
    static constexpr uint32_t kTrackBlocks = 700;
    std::vector<uint8_t> truth;

    ShiftedDisc() : truth(size_t(3 * kTrackBlocks) * 2352)
    {
        uint32_t x = 12345;
        for (uint8_t& b : truth)
            b = static_cast<uint8_t>((x = x * 1103515245 + 12345) >> 16);
    }
    QString Write(const QString& folder, int offset) const
    {
        const qsizetype samples = qsizetype(truth.size() / 4);
        QByteArray image(qsizetype(truth.size()), '\0');
        for (qsizetype q = 0; q < samples; ++q)
            if (q - offset >= 0 && q - offset < samples)
                memcpy(image.data() + 4 * q, truth.data() + 4 * (q - offset), 4);
        QFile bin(folder + "/shifted.bin");
        if (!bin.open(QIODevice::WriteOnly) || bin.write(image) != image.size())
            return QString();
        QFile cue(folder + "/shifted.cue");
        if (!cue.open(QIODevice::WriteOnly))
            return QString();
        cue.write("FILE \"shifted.bin\" BINARY\n"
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

