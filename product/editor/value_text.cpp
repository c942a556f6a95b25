/*
 * Parameter rows' stored values become display text. value_text converts the row to engine units,
 * then gives rows below 150 their own texts for stacked glide, pan and tuned cutoff. Everything
 * else goes to synced_value_text, which shows a tempo division when the row's sync switch is on
 * and the engine's format otherwise. note_name serves a 128-entry table built on first use.
 */
#include "product/editor/value_text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/params/params.h"
#include "tarvik-dsp/portable_math.h"
#include "tarvik-dsp/sync.h"
#include "support/number_text.h"

namespace korvo {
namespace {

// Rows below this are the two layers' patch rows, split at PATCH_PARAM_COUNT; others go straight
// to synced_value_text.
constexpr std::uint32_t STACKED_ROWS_END = 150;

float engine_value(std::span<const float> values, std::uint64_t row) {
  return host_to_engine_value(row, values[static_cast<std::size_t>(row)]);
}

// Halves away from zero, NaN as 0, held to [lo, hi].
std::int64_t rounded_in(double x, std::int64_t lo, std::int64_t hi) {
  // NaN becomes 0 when the range spans zero, else lo; clamping to ±1e9 first keeps the int64 cast
  // from overflowing.
  if (std::isnan(x)) return lo < 0 && hi > 0 ? 0 : lo;
  return std::clamp(static_cast<std::int64_t>(std::round(std::clamp(x, -1e9, 1e9))), lo, hi);
}

std::string pan_text(float value) {
  // E.g. -0.35 gives 35, hence L35; -0.004 rounds to 0, hence C, as does NaN.
  const std::int64_t n = rounded_in(std::fabs(static_cast<double>(value)) * 100.0, 0, 1000);
  if (n == 0) return "C";
  return (value < 0.0f ? "L" : "R") + std::to_string(n);
}

// The nearest note of C0 to C4 (the notes a tuned filter plays).
std::string tuned_cutoff_text(float hz) {
  const double f = std::max(static_cast<double>(hz), 0.000001);
  const double note = 12.0 * tarvik::dsp::portable::log2(f / 440.0) + 69.0;
  // E.g. 1000 Hz is note 83.2, held to 60, so C4.
  return std::string(note_name(static_cast<std::uint32_t>(rounded_in(note, 12, 60))));
}

}  // namespace

std::string_view note_name(std::uint32_t note) {
  // Octave is n / 12 - 1, so 60 is C4.
  static const std::array<std::string, 128> names = [] {
    constexpr const char* classes[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    std::array<std::string, 128> all;
    for (std::uint32_t n = 0; n < all.size(); ++n)
      all[n] = std::string(classes[n % 12]) + std::to_string(static_cast<int>(n / 12) - 1);
    return all;
  }();
  // Notes above 127 read as G9.
  return names[std::min<std::uint32_t>(note, 127)];
}

std::string value_text(std::span<const float> values, std::uint32_t index) {
  const float x = engine_value(values, index);
  if (index < STACKED_ROWS_END) {
    const std::uint32_t layer = index < PATCH_PARAM_COUNT ? 0 : 1;
    const ParamId id = PATCH_ROWS[index - PATCH_PARAM_COUNT * layer];
    if (id == ParamId::portamento_time) {
      const float width = engine_value(values, param_row(layer, ParamId::stack_width));
      // NaN or negative width counts as 0; only widths 1..5 show glide as x * 150 ms, and the rest
      // fall through.
      const std::int64_t w = std::isnan(width) || width < 0.0f ? 0 : static_cast<std::int64_t>(std::min(width, 64.0f));
      if (w >= 1 && w <= 5) return mosswork::format_fixed(x * 0.15f * 1000.0f, 0) + " ms (stack)";
    } else if (id == ParamId::layer_pan) {
      return pan_text(x);
    } else if (id == ParamId::cutoff) {
      if (engine_value(values, param_row(layer, ParamId::cutoff_tuned)) >= 0.5f) return tuned_cutoff_text(x);
    }
  }
  return synced_value_text(values, index, x);
}

std::string synced_value_text(std::span<const float> values, std::uint32_t index, float x) {
  // Rows past the engine's rows give empty text.
  if (index >= ENGINE_ROW_COUNT) return {};
  const HostTarget target = host_target(index);
  const ParamDef& def = param_def(target.id);
  // With the row's sync switch on, the text is the tempo division chosen for x.
  if (const auto sync = sync_switch_row(index); sync && engine_value(values, *sync) >= 0.5f)
    return std::string(tarvik::dsp::SYNC_DIVISIONS[sync_division_index(def, x)].label);
  return format_value(def, x);
}

}  // namespace korvo
