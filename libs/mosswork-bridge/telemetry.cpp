/*
 * Implements the bank of shared words behind the editor's telemetry. The writer keeps private
 * copies of the scope counter, frame sequence and frame capacity, seeded from the bank, and
 * publishes the scope counter only after each batch of samples. publish_telemetry runs once per
 * block: it clears the supplied flag, lets the engine drain scope samples, falls back to a mono
 * mix of the output when the engine gave none, raises the channel peaks, then takes the engine's
 * meters. The reader rebuilds the ring oldest first from the published counter and zeroes peaks
 * with swaps. It accepts a double-buffered frame only when the sequence word is unchanged around
 * the copy.
 */
#include "mosswork-bridge/telemetry.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <string>

#include "support/fatal.h"

namespace mosswork {

namespace tw = telemetry_words;

namespace {

std::uint32_t bits_of(float v) noexcept { return std::bit_cast<std::uint32_t>(v); }
float float_of(std::uint32_t w) noexcept { return std::bit_cast<float>(w); }

// |v| as bits for an atomic maximum; NaN has no place among peaks.
std::optional<std::uint32_t> magnitude_bits(float v) noexcept {
  if (std::isnan(v)) return std::nullopt;
  // Clearing the sign bit gives the bits of |v|. For non-negative floats, integer order of the
  // bits matches numeric order, so fetch_max on these words keeps the larger magnitude: -0.5 beats
  // 0.25.
  return bits_of(v) & 0x7FFF'FFFFu;
}

std::uint32_t frame_capacity_of(const Words& words) noexcept {
  // Capping the stored size keeps the reader's buffer sizes and slot arithmetic bounded even if
  // the size word holds more than MAX_FRAME.
  return std::min(words.load(tw::FRAME_SIZE), MAX_FRAME);
}

}  // namespace

// The counters are seeded from the bank rather than zero, so a writer built over words already in
// use continues the ring position and frame sequence found there.
TelemetryWriter::TelemetryWriter(SharedWords words)
    : words_(std::move(words)),
      scope_counter_(words_->load(tw::SCOPE_COUNTER)),
      frame_sequence_(words_->load(tw::FRAME_SEQUENCE)),
      frame_capacity_(frame_capacity_of(*words_)) {}

void TelemetryWriter::append_scope_sample(float sample) noexcept {
  // The slot is the counter modulo the ring length; counter 4100 writes word SCOPE + 4. 2^32 is a
  // multiple of 4096, so the slots stay consecutive when the counter wraps.
  words_->store(tw::SCOPE + (scope_counter_ % SCOPE_LEN), bits_of(sample));
  ++scope_counter_;
}

// The reader takes the ring's start from this word, so it changes once per batch rather than once
// per sample.
void TelemetryWriter::finish_scope() noexcept { words_->store(tw::SCOPE_COUNTER, scope_counter_); }

void TelemetryWriter::write_scope(std::span<const float> samples) noexcept {
  for (float s : samples) append_scope_sample(s);
  finish_scope();
  scope_supplied_ = true;
}

void TelemetryWriter::write_meter(std::uint32_t slot, float value) noexcept {
  if (slot >= METER_COUNT) return;
  words_->store(tw::METERS + slot, bits_of(value));
}

void TelemetryWriter::max_peak_pair(std::uint32_t k, float a, float b) noexcept {
  if (k >= PEAK_PAIR_COUNT) return;
  if (auto m = magnitude_bits(a)) words_->fetch_max(tw::PEAK_PAIRS + 2 * k, *m);
  if (auto m = magnitude_bits(b)) words_->fetch_max(tw::PEAK_PAIRS + 2 * k + 1, *m);
}

void publish_telemetry(TelemetryWriter& writer, TelemetrySource& engine, const float* const* channels,
                       std::uint32_t channel_count, std::uint32_t frames) noexcept {
  // Cleared first so the fallback below depends only on whether this block's drain_scope called
  // write_scope.
  writer.scope_supplied_ = false;
  engine.drain_scope(writer);

  if (channel_count >= 1 && channels != nullptr) {
    // At most two channels take part in the scope mix, the peaks and the published count; further
    // channels are ignored.
    const std::uint32_t c = std::min<std::uint32_t>(channel_count, 2);
    bool usable = true;
    // If any of the first c pointers is null, nothing about the output is published this block,
    // but the engine's meters below still are.
    for (std::uint32_t ch = 0; ch < c; ++ch) usable = usable && channels[ch] != nullptr;
    if (usable) {
      if (!writer.scope_supplied_) {
        // The mix is the channel average: samples 0.4 and -0.2 give 0.1.
        const float scale = 1.0f / static_cast<float>(c);
        for (std::uint32_t i = 0; i < frames; ++i) {
          float sum = 0.0f;
          for (std::uint32_t ch = 0; ch < c; ++ch) sum += channels[ch][i];
          writer.append_scope_sample(sum * scale);
        }
        writer.finish_scope();
      }
      Words& words = *writer.words_;
      for (std::uint32_t ch = 0; ch < c; ++ch) {
        float peak = 0.0f;
        // fmax returns the other argument when one is NaN, so NaN samples never become the peak.
        // With zero frames the peak stays 0 and raises nothing.
        for (std::uint32_t i = 0; i < frames; ++i) peak = std::fmax(peak, std::fabs(channels[ch][i]));
        // The peak is non-negative, so the bit-wise maximum is also the numeric maximum.
        words.fetch_max(tw::PEAKS + ch, bits_of(peak));
      }
      words.store(tw::CHANNEL_COUNT, c);
    }
  }

  engine.take_meters(writer);
  engine.take_meter_word(writer);
}

TelemetryReader::TelemetryReader(SharedWords words)
    : words_(std::move(words)),
      frame_capacity_(frame_capacity_of(*words_)),
      frame_(frame_capacity_),
      scratch_(frame_capacity_),
      last_sequence_(words_->load(tw::FRAME_SEQUENCE)),
      last_scope_counter_(words_->load(tw::SCOPE_COUNTER)) {}

Peaks TelemetryReader::take_peaks() noexcept {
  Peaks result;
  // Clamped so a larger count word cannot index past the two peak slots.
  result.count = std::min<std::uint32_t>(words_->load(tw::CHANNEL_COUNT), 2);
  // Swap reads and zeroes in one step, so a peak raised by the writer between a separate read and
  // reset cannot be lost.
  for (std::uint32_t ch = 0; ch < result.count; ++ch) result.values[ch] = float_of(words_->swap(tw::PEAKS + ch, 0));
  return result;
}

std::array<float, METER_COUNT> TelemetryReader::read_meters() const noexcept {
  std::array<std::uint32_t, METER_COUNT> raw{};
  words_->load_range(tw::METERS, raw);
  std::array<float, METER_COUNT> out{};
  for (std::size_t i = 0; i < METER_COUNT; ++i) out[i] = float_of(raw[i]);
  return out;
}

std::optional<std::pair<float, float>> TelemetryReader::take_peak_pair(std::uint32_t k) noexcept {
  if (k >= PEAK_PAIR_COUNT) return std::nullopt;
  const float a = float_of(words_->swap(tw::PEAK_PAIRS + 2 * k, 0));
  const float b = float_of(words_->swap(tw::PEAK_PAIRS + 2 * k + 1, 0));
  return std::pair{a, b};
}

bool TelemetryReader::read_scope(std::span<float, SCOPE_LEN> out) noexcept {
  const std::uint32_t counter = words_->load(tw::SCOPE_COUNTER);
  // Modulo the ring length, the counter is both the next slot to write and the oldest sample.
  // Counter 4100 gives start 4, so out[0] comes from word SCOPE + 4.
  const std::size_t start = counter % SCOPE_LEN;
  for (std::size_t d = 0; d < SCOPE_LEN; ++d) out[d] = float_of(words_->load(tw::SCOPE + (start + d) % SCOPE_LEN));
  const bool moved = counter != last_scope_counter_;
  last_scope_counter_ = counter;
  return moved;
}

bool TelemetryReader::read_frame() noexcept {
  std::uint32_t sequence = words_->load(tw::FRAME_SEQUENCE);
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Sequence 0 means no frame has been published; an unchanged sequence means this frame was
    // already taken.
    if (sequence == 0 || sequence == last_sequence_) return false;
    // Odd sequences use slot 1 and even ones slot 0. For n = 8, sequence 3 reads from word 4126 +
    // 9 = 4135.
    const std::size_t slot = tw::FRAME_SLOTS + (sequence % 2) * (std::size_t{frame_capacity_} + 1);
    const std::uint32_t length = std::min(words_->load(slot), frame_capacity_);
    words_->load_range(slot + 1, std::span(scratch_.data(), length));
    // A changed sequence means the writer published during the copy, so this copy is dropped and
    // the next attempt reads the newer sequence.
    const std::uint32_t again = words_->load(tw::FRAME_SEQUENCE);
    if (again == sequence) {
      // frame_ is written only after the check, so it only ever holds accepted frames.
      for (std::uint32_t k = 0; k < length; ++k) frame_[k] = float_of(scratch_[k]);
      frame_len_ = length;
      last_sequence_ = sequence;
      return true;
    }
    sequence = again;
  }
  return false;
}

Telemetry new_telemetry(std::uint32_t n) {
  if (n > MAX_FRAME) fatal("a frame of " + std::to_string(n) + " words is over MAX_FRAME");
  SharedWords words = make_words(telemetry_word_count(n));
  // The size word is stored before the reader is built, because the reader sizes its buffers from
  // it.
  words->store(tw::FRAME_SIZE, n);
  TelemetryReader reader = new_telemetry_reader(words);
  return Telemetry{TelemetryWriter(std::move(words)), std::move(reader)};
}

TelemetryReader new_telemetry_reader(const SharedWords& words) { return TelemetryReader(words); }

}  // namespace mosswork
