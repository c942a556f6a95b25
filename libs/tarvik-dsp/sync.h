#pragma once

// The musical note lengths everything tempo-synced uses (the delay's synced
// time, the synced LFO rates and their value texts), chosen by index 0 to 17.
// For each note value from whole to thirty-second: plain, dotted (x1.5, "."),
// triplet (x2/3, "T"). The table is not sorted by length.

#include <array>
#include <cstddef>
#include <string_view>

namespace tarvik::dsp {

struct SyncDivision {
  std::string_view label;
  float beats;  // length in quarter notes
};

inline constexpr std::size_t SYNC_DIVISION_COUNT = 18;

inline constexpr std::array<SyncDivision, SYNC_DIVISION_COUNT> SYNC_DIVISIONS = {{
    {"1/1", 4.0f},
    {"1/1.", 6.0f},
    {"1/1T", 8.0f / 3.0f},
    {"1/2", 2.0f},
    {"1/2.", 3.0f},
    {"1/2T", 4.0f / 3.0f},
    {"1/4", 1.0f},
    {"1/4.", 1.5f},
    {"1/4T", 2.0f / 3.0f},
    {"1/8", 0.5f},
    {"1/8.", 0.75f},
    {"1/8T", 1.0f / 3.0f},
    {"1/16", 0.25f},
    {"1/16.", 0.375f},
    {"1/16T", 1.0f / 6.0f},
    {"1/32", 0.125f},
    {"1/32.", 0.1875f},
    {"1/32T", 1.0f / 12.0f},
}};

// Length in seconds of `beats` at `tempo` beats per minute.
constexpr double division_seconds(float beats, double tempo) noexcept { return beats / (tempo / 60.0); }

// The same division as a rate in cycles per second.
constexpr double division_rate_hz(float beats, double tempo) noexcept { return (tempo / 60.0) / beats; }

}  // namespace tarvik::dsp
