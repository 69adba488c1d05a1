#pragma once
// Small builders shared by the command tests.
#include <cstdint>
#include <utility>
#include <vector>

#include "scsi/CdRomDevice.h"

inline CdRomDevice TestDevice(uint8_t cdrType = 18, uint8_t modeType = 1, int32_t changeSS = 0)
{
    CdRomDevice dev;
    dev.m_HA = 1;
    dev.m_Target = 3;
    dev.m_LUN = 0;
    dev.m_CDRType = cdrType;
    dev.m_ModeType = modeType;
    dev.m_ChangeSS = changeSS;
    return dev;
}

struct TocTrack {
    uint8_t control;
    int32_t lba;
};

// READ TOC format 0 response: header, one descriptor per track and the
// lead-out (track AAh) as the last element of tracks.
inline std::vector<uint8_t> TocResponse(uint8_t first, uint8_t last, const std::vector<TocTrack>& tracks)
{
    const int length = 2 + 8 * int(tracks.size());
    std::vector<uint8_t> r = {uint8_t(length >> 8), uint8_t(length), first, last};
    for (size_t i = 0; i < tracks.size(); ++i) {
        const uint32_t lba = uint32_t(tracks[i].lba);
        const uint8_t number = i + 1 == tracks.size() ? 0xAA : uint8_t(first + i);
        r.insert(r.end(), {0, uint8_t(0x10 | tracks[i].control), number, 0, uint8_t(lba >> 24), uint8_t(lba >> 16),
                           uint8_t(lba >> 8), uint8_t(lba)});
    }
    return r;
}

// READ SUB-CHANNEL format 1 response with the given audio status.
inline std::vector<uint8_t> PositionResponse(uint8_t audioStatus, int32_t abs = 0, int32_t rel = 0, uint8_t track = 1,
                                             uint8_t index = 1, uint8_t adrControl = 0x10)
{
    const auto a = uint32_t(abs), r = uint32_t(rel);
    return {0, audioStatus, 0, 12, 1, adrControl, track, index,
            uint8_t(a >> 24), uint8_t(a >> 16), uint8_t(a >> 8), uint8_t(a),
            uint8_t(r >> 24), uint8_t(r >> 16), uint8_t(r >> 8), uint8_t(r)};
}
