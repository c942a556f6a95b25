/*
 * Runs the eight-line feedback delay network one frame at a time. Each line is read from the
 * shared lazy ring at a slowly modulated fractional position scaled by the smoothed size, then
 * damped. The lines are mixed through Hadamard butterflies, scaled by the decay gain and written
 * back with the input as a new frame. set_params recomputes gain and damping at once but smooths
 * only the size.
 */
#include "engine/korvo_core_dsp/reverb.h"

#include <algorithm>
#include <cmath>

#include "engine/korvo_core_dsp/fx_math.h"

namespace korvo {

namespace {

constexpr std::array<float, 8> LINE_SECONDS{0.0297f, 0.0371f, 0.0411f, 0.0437f,
                                            0.0533f, 0.0597f, 0.0671f, 0.0793f};

float gain_for(const std::array<float, 8>& lengths, float size, float decay, float rate) noexcept {
  float sum = 0.0f;
  for (float l : lengths) sum += l;
  const float mean = sum / 8.0f;
  // This is the gain per pass through a line of mean length, chosen to reach -60 dB after the
  // decay time. The lines average 0.0514 s, so size 1 and decay 2.5 s give 10^(-0.0617), about
  // 0.868. The decay is floored at 0.1 s and the gain is capped at 0.999.
  const float g = fx::portable::pow(10.0f, -3.0f * mean * size / (std::fmax(decay, 0.1f) * rate));
  return fx::clamp_lo(g, 0.0f, 0.999f);
}

float damp_for(float damp, float inverse_rate) noexcept {
  // Damp 0 puts the lowpass at 20 kHz and damp 1 lowers it to 500 Hz. Any damp above 1 gives the
  // same 500 Hz.
  const float cutoff = damp > 1.0f ? 500.0f : 20000.0f * fx::portable::pow(0.025f, std::fmax(damp, 0.0f));
  return fx::portable::exp(-2.0f * fx::PI * cutoff * inverse_rate);
}

// Frames for the longest line at the largest size plus the modulation: a power of two.
std::uint32_t ring_frames_for(float sample_rate) {
  // Allows for the largest size, 2, times the longest line, plus room for the modulation and
  // interpolation. At 48 kHz that is 7619 frames, rounded up to 8192.
  const double longest = std::ceil(2.0 * 0.0793 * static_cast<double>(sample_rate) + 6.0);
  return fx::next_pow2(static_cast<std::uint64_t>(std::fmax(longest, 2.0)));
}

// Parabolic sine: S(0.25) = 1, S(0.75) = -1.
float parabolic_sine(float x) noexcept {
  const float u = x - 0.5f;
  const float y = 16.0f * u * (std::fabs(u) - 0.5f);
  return y + 0.225f * y * (std::fabs(y) - 1.0f);
}

}  // namespace

Reverb::Reverb(float sample_rate)
    : ring_(ring_frames_for(sample_rate)),
      sample_rate_(sample_rate),
      inverse_rate_(1.0f / sample_rate),
      size_coef_(fx::time_coef(0.5f, sample_rate)),
      phase_increment_(0.5f / sample_rate),
      mix_(sample_rate) {
  for (std::size_t k = 0; k < 8; ++k) {
    line_lengths_[k] = LINE_SECONDS[k] * sample_rate;
    tap_phases_[k] = static_cast<float>(k) / 8.0f;
  }
  max_pos_ = static_cast<float>(std::max<std::uint32_t>(ring_.length - 2, 2));
  damp_ = damp_for(0.5f, inverse_rate_);
  gain_ = gain_for(line_lengths_, 1.19f, 2.4f, sample_rate_);
}

void Reverb::set_params(float size, float decay, float damp, float mix, bool on) noexcept {
  mix_.set(mix, on);
  const float new_size = 0.2f + 1.8f * fx::clamp_lo(size, 0.0f, 1.0f);
  // size_seen_ is false only after reset, so the first size after a reset is taken without
  // smoothing.
  if (!size_seen_) {
    size_ = new_size;
    size_seen_ = true;
  }
  size_target_ = new_size;
  gain_ = gain_for(line_lengths_, new_size, decay, sample_rate_);
  damp_ = damp_for(damp, inverse_rate_);
}

void Reverb::process(float& left, float& right) noexcept {
  const float in_l = fx::finite_or_zero(left);
  const float in_r = fx::finite_or_zero(right);

  fx::smooth(size_, size_target_, size_coef_);

  std::array<float, 8> f{};
  for (std::size_t k = 0; k < 8; ++k) {
    // Each line swings up to two frames either way at 0.5 Hz, with the eight phases spread an
    // eighth of a cycle apart.
    float pos = line_lengths_[k] * size_ + 2.0f * parabolic_sine(tap_phases_[k]);
    pos = fx::clamp_lo(pos, 1.0f, max_pos_);
    const auto i = static_cast<std::uint32_t>(pos);
    const float frac = pos - static_cast<float>(i);
    // Tap i counts back from the newest frame. Frames not written since a reset read as silence.
    const float a = ring_.at(i)[k];
    const float b = ring_.at(i + 1)[k];
    const float v = a + (b - a) * frac;
    tap_phases_[k] += phase_increment_;
    if (tap_phases_[k] >= 1.0f) tap_phases_[k] -= 1.0f;
    damp_states_[k] = fx::flush(damp_ * damp_states_[k] + (1.0f - damp_) * v);
    f[k] = damp_states_[k];
  }

  // Hadamard matrix of order 8 (Sylvester order) as three butterfly passes.
  std::array<float, 8> h = f;
  for (std::size_t span = 1; span < 8; span <<= 1) {
    for (std::size_t j = 0; j < 8; j += span << 1) {
      for (std::size_t k = j; k < j + span; ++k) {
        const float a = h[k];
        const float b = h[k + span];
        h[k] = a + b;
        h[k + span] = a - b;
      }
    }
  }
  // 1/sqrt(8) makes the butterfly matrix orthonormal, so the loop gain is gain_ alone.
  const float g = gain_ * 0.35355341f;
  const std::array<float, 8> input{in_l, -in_l, in_l, in_l, -in_r, in_r, -in_r, -in_r};
  // The ring advances only after all reads, so this frame's taps never see the frame written now.
  Frame& frame = ring_.advance();
  for (std::size_t j = 0; j < 8; ++j) frame[j] = fx::finite_or_zero(g * h[j] + input[j]);

  const float wet_l = 0.5f * (f[0] + f[1] + f[2] + f[3]);
  const float wet_r = 0.5f * (f[4] + f[5] + f[6] + f[7]);

  mix_.step();
  active_ = mix_.active();

  gains_.mix(mix_.value(), in_l, in_r, wet_l, wet_r, left, right);
}

void Reverb::reset() noexcept {
  ring_.clear();
  damp_states_ = {};
  for (std::size_t k = 0; k < 8; ++k) tap_phases_[k] = static_cast<float>(k) / 8.0f;
  mix_.reset();
  active_ = false;
  size_seen_ = false;
}

}  // namespace korvo
