/*
 * Brings each layer's oversampled stereo signal down to the host rate. Halfband keeps a 64-slot
 * ring and returns one sample per input pair. decimate chains Halfband stages and the steep
 * downsampler by factor. Output runs one Decimator per channel, zeroes the output after long
 * silence, delays factor 2 by four frames, and cross-fades from the last output after a factor
 * change.
 */
#include "engine/synth/output.h"

#include "support/convert.h"
#include "tarvik-dsp/portable_math.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvo {

float Halfband::process(float a, float b) noexcept {
  const std::size_t p = write_pos;
  ring[p] = a;
  ring[(p + 1) & MASK] = b;
  write_pos = (p + 2) & MASK;
  // The centre is p-16 modulo 64, so the taps reach p-31 to p-1; the pair just written enters only
  // later outputs.
  const std::size_t c = (p + CENTRE_OFFSET) & MASK;
  float acc = CENTRE * ring[c];
  for (std::size_t m = 1; m <= 8; ++m) {
    const std::size_t d = 2 * m - 1;
    // m=1 pairs distance 1 with TAPS[7] and m=8 pairs distance 15 with TAPS[0]; even distances
    // carry no tap.
    acc += TAPS[8 - m] * (ring[(c - d) & MASK] + ring[(c + d) & MASK]);
  }
  return acc;
}

void Decimator::reset() noexcept {
  first.reset();
  second.reset();
  steep = tarvik::dsp::SteepDownsampler{};
}

void decimate(Decimator& dec, std::span<const float> s, std::span<float> d, std::uint64_t factor) noexcept {
  const std::size_t n = d.size();
  switch (factor) {
    case 2:
      // Each output takes two source samples, so the source must hold 2n.
      for (std::size_t i = 0; i < n; ++i) d[i] = dec.steep.process(s[2 * i], s[2 * i + 1]);
      break;
    case 4:
      for (std::size_t i = 0; i < n; ++i) {
        const float* x = s.data() + 4 * i;
        const float u0 = dec.first.process(x[0], x[1]);
        const float u1 = dec.first.process(x[2], x[3]);
        d[i] = dec.steep.process(u0, u1);
      }
      break;
    case 8:
      for (std::size_t i = 0; i < n; ++i) {
        const float* x = s.data() + 8 * i;
        const float u0 = dec.first.process(x[0], x[1]);
        const float u1 = dec.first.process(x[2], x[3]);
        const float u2 = dec.first.process(x[4], x[5]);
        const float u3 = dec.first.process(x[6], x[7]);
        const float v0 = dec.second.process(u0, u1);
        const float v1 = dec.second.process(u2, u3);
        d[i] = dec.steep.process(v0, v1);
      }
      break;
    default:
      // Factor 1 or any unlisted factor copies n samples unfiltered.
      std::copy_n(s.begin(), n, d.begin());
      break;
  }
}

Output::Output(float sample_rate) noexcept
    : fade_length_(mosswork::saturating_cast<std::uint64_t>(std::fmax(0.0f, 0.005f * sample_rate))) {}

void Output::restart_filters() noexcept {
  left_.reset();
  right_.reset();
  delay_left_.fill(0.0f);
  delay_right_.fill(0.0f);
}

void Output::set_factor(std::uint64_t factor) noexcept {
  // With no earlier output there is nothing to fade from, so the factor is only stored.
  if (!primed_) {
    factor_ = factor;
    primed_ = true;
    return;
  }
  if (factor == factor_) return;
  restart_filters();
  factor_ = factor;
  // The fade starts from the last sample heard, which hides the jump from the restarted filters.
  hold_left_ = last_left_;
  hold_right_ = last_right_;
  fade_remaining_ = fade_length_;
}

void Output::reset() noexcept {
  restart_filters();
  delay_pos_ = 0;
  fade_remaining_ = 0;
  last_left_ = 0.0f;
  last_right_ = 0.0f;
  primed_ = false;
}

void Output::render(std::span<const float> left_in, std::span<const float> right_in, std::span<float> left_out,
                    std::span<float> right_out, std::uint64_t factor, bool silent) noexcept {
  const std::size_t n = std::min(left_out.size(), right_out.size());
  left_out = left_out.first(n);
  right_out = right_out.first(n);
  bool gated = false;
  if (silent) {
    // Zeroing begins only in a block after 128 silent frames have built up; the counter saturates
    // instead of wrapping.
    const bool already = silent_frames_ >= SILENCE_FRAMES;
    const std::uint64_t add = n;
    silent_frames_ = silent_frames_ > UINT64_MAX - add ? UINT64_MAX : silent_frames_ + add;
    if (already) {
      std::fill(left_out.begin(), left_out.end(), 0.0f);
      std::fill(right_out.begin(), right_out.end(), 0.0f);
      // Clearing the delays keeps stale samples from returning when sound resumes.
      delay_left_.fill(0.0f);
      delay_right_.fill(0.0f);
      gated = true;
    }
  } else {
    silent_frames_ = 0;
  }

  if (!gated) {
    decimate(left_, left_in, left_out, factor);
    decimate(right_, right_in, right_out, factor);
    if (factor == 2) {
      for (std::size_t i = 0; i < n; ++i) {
        // The swap writes the new sample and takes the one stored four frames earlier.
        std::swap(left_out[i], delay_left_[delay_pos_]);
        std::swap(right_out[i], delay_right_[delay_pos_]);
        delay_pos_ = (delay_pos_ + 1) & 3;
      }
    }
  }

  if (n > 0 && fade_remaining_ > 0) {
    // t runs from 0 to 1 across the fade, even across blocks: with length 240, frame 0 gives w=0,
    // the held value, and frame 239 gives w=1.
    const float g = static_cast<float>(std::max<std::uint64_t>(fade_length_ > 0 ? fade_length_ - 1 : 0, 1));
    const float e = static_cast<float>(fade_length_ - fade_remaining_);
    for (std::size_t i = 0; i < n; ++i) {
      const float t = std::fmin((static_cast<float>(i) + e) / g, 1.0f);
      const float w = 0.5f - 0.5f * tarvik::dsp::portable::cos(std::numbers::pi_v<float> * t);
      left_out[i] = left_out[i] * w + hold_left_ * (1.0f - w);
      right_out[i] = right_out[i] * w + hold_right_ * (1.0f - w);
    }
    fade_remaining_ = fade_remaining_ > n ? fade_remaining_ - n : 0;
  }
  if (n > 0) {
    last_left_ = left_out[n - 1];
    last_right_ = right_out[n - 1];
  }
}

}  // namespace korvo
