#pragma once
// Play position as READ SUB-CHANNEL (format 1) reports it.
#include <cstdint>

constexpr uint8_t kAudioPlaying = 0x11;
constexpr uint8_t kAudioPaused = 0x12;

struct PositionInfo {
    uint8_t AudioStatus = 0;
    uint8_t ADR = 0;
    uint8_t Control = 0;
    uint8_t Track = 0;
    uint8_t Index = 0;
    int32_t AbsAddress = 0;   // LBA as the drive reports it
    int32_t RelAddress = 0;   // LBA within the track
};

// StopPause results besides the common ones.
constexpr int kStopPauseNoPosition = -3;
constexpr int kStopPauseNotPlaying = -4;
constexpr int kStopPauseNotPaused = -5;

// Allocation length READ SUB-CHANNEL asks for in a format.
int SubChannelLength(int format);
