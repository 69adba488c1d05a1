#pragma once
// Whether audio read from a drive looks byte-swapped: music changes little
// from one sample to the next, noise a lot, so the byte order in which the
// samples change less is the right one.
#include <cstddef>
#include <cstdint>

// 16-bit stereo samples as read (little-endian). True when the other byte
// order makes them clearly smoother; silence and too little audio are never
// taken for swapped.
bool LooksByteSwapped(const uint8_t* data, size_t bytes);
