#pragma once
// Digital playback of a real drive (the drive section's DigitalPlayback,
// default on): the layer plays by reading the audio with the drive's read
// command and sending it to the sound server.
struct CdRomDevice;

// Tells the layer the drive's setting and read command; nothing when the
// layer lacks the entry point. 1 when the layer plays the drive digitally.
int ApplyDigitalPlayback(const CdRomDevice& device);
