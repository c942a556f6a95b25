#pragma once

// Sample rates for checking what setupProcessing answers: those a VST3
// validator's process-format test sets up and activates, and rates no plug-in
// can play at.

#include <array>
#include <limits>
#include <vector>

namespace mosswork::vst3::testing {

inline constexpr std::array<double, 12> VALIDATOR_SAMPLE_RATES{
    22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 384000.0,
    1234.5678, 12345.678, 123456.78, 1234567.8};

inline constexpr std::array<double, 4> IMPOSSIBLE_SAMPLE_RATES{
    0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()};

// The validator's rates followed by the impossible ones.
inline std::vector<double> checked_sample_rates() {
  std::vector<double> rates(VALIDATOR_SAMPLE_RATES.begin(), VALIDATOR_SAMPLE_RATES.end());
  rates.insert(rates.end(), IMPOSSIBLE_SAMPLE_RATES.begin(), IMPOSSIBLE_SAMPLE_RATES.end());
  return rates;
}

}  // namespace mosswork::vst3::testing
