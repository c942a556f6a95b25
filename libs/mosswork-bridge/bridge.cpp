/*
 * Implements the lock-free bridge between the editor and the audio side. ParamMirror keeps each
 * parameter as a float's bit pattern in atomic words: one array for the editor, one for the host
 * side, and one dirty bit per parameter packed 64 to a word. GuiBridge::send stores a value edit
 * in the GUI mirror before pushing the message into the single-producer ring, and on a full ring
 * raises resync instead. replace_all overwrites the GUI mirror and raises replaced. AudioEndpoint
 * keeps a plain local copy, publishes host values with a dirty bit, and new_bridge connects both
 * endpoints to one shared state.
 */
#include "mosswork-bridge/bridge.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "support/convert.h"
#include "support/fatal.h"

namespace mosswork {

namespace {

// Floats pass through atomic uint32 words by bit pattern; bit_cast keeps every bit, so a value
// read back matches the one stored.
std::uint32_t bits_of(float v) noexcept { return std::bit_cast<std::uint32_t>(v); }
float float_of(std::uint32_t w) noexcept { return std::bit_cast<float>(w); }

// A defaults span shorter than n is allowed: parameters past its end default to 0.
float default_at(std::span<const float> defaults, std::size_t i) noexcept {
  return i < defaults.size() ? defaults[i] : 0.0f;
}

}  // namespace

ParamMirror::ParamMirror(std::span<const float> defaults, std::size_t n)
    : n_(n),
      gui_(std::make_unique<std::atomic<std::uint32_t>[]>(n)),
      host_(std::make_unique<std::atomic<std::uint32_t>[]>(n)),
      dirty_(std::make_unique<std::atomic<std::uint64_t>[]>((n + 63) / 64)),
      dirty_words_((n + 63) / 64) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t bits = bits_of(default_at(defaults, i));
    // Relaxed stores here: the mirror is still being built and no other endpoint holds it yet.
    gui_[i].store(bits, std::memory_order_relaxed);
    host_[i].store(bits, std::memory_order_relaxed);
  }
}

float ParamMirror::gui_value(std::size_t index) const noexcept {
  if (index >= n_) return 0.0f;
  return float_of(gui_[index].load(std::memory_order_relaxed));
}

float ParamMirror::host_value(std::size_t index) const noexcept {
  if (index >= n_) return 0.0f;
  return float_of(host_[index].load(std::memory_order_relaxed));
}

EditRing::EditRing(std::size_t capacity) : capacity_(capacity) {
  // Counters reach 2 * capacity - 1 and the buffer holds capacity messages.
  constexpr std::size_t limit = std::numeric_limits<std::ptrdiff_t>::max() / sizeof(EditMessage) / 2;
  if (capacity > limit) fatal("edit ring capacity is too large to allocate");
  slots_ = std::make_unique<EditMessage[]>(capacity);
}

GuiBridge::GuiBridge(std::shared_ptr<BridgeShared> shared, TelemetryReader telemetry)
    : shared_(std::move(shared)), telemetry_(std::move(telemetry)) {}

void GuiBridge::send(const EditMessage& message) noexcept {
  ParamMirror& mirror = shared_->mirror;
  EditRing& ring = shared_->ring;
  // Only value and gesture messages are checked here; setting, preset_start and unknown kinds
  // reach the ring as they are, and Link::apply decides what they do.
  switch (static_cast<EditKind>(message.kind)) {
    case EditKind::value:
      if (message.index >= mirror.n_ || !is_finite(message.value)) return;
      mirror.gui_[message.index].store(bits_of(message.value), std::memory_order_relaxed);
      break;
    case EditKind::gesture_begin:
    case EditKind::gesture_end:
      if (message.index >= mirror.n_) return;
      break;
    default:
      break;
  }

  // The producer reads the consumer's atomic head only when its cached copy makes the ring look
  // full, so most sends touch no shared counter but the tail.
  if (ring.full(cached_head_, tail_)) {
    cached_head_ = ring.head_.load(std::memory_order_acquire);
    if (ring.full(cached_head_, tail_)) {
      // The value (if any) is already in the GUI mirror; the resync resends it.
      ++overflows_;
      mirror.resync_.store(1, std::memory_order_release);
      return;
    }
  }
  // The slot is written before the release store of tail, so a consumer that acquires the new tail
  // sees the whole message.
  ring.slots_[ring.slot_of(tail_)] = message;
  tail_ = ring.advance(tail_);
  ring.tail_.store(tail_, std::memory_order_release);
}

void GuiBridge::replace_all(std::span<const float> values) noexcept {
  ParamMirror& mirror = shared_->mirror;
  // Extra values beyond n are ignored, and missing ones leave the mirror as it was.
  const std::size_t count = std::min(values.size(), mirror.n_);
  for (std::size_t i = 0; i < count; ++i) {
    if (is_finite(values[i])) mirror.gui_[i].store(bits_of(values[i]), std::memory_order_relaxed);
  }
  // Release after the mirror stores, so a sync that acquires the flag reads the new values.
  mirror.replaced_.store(1, std::memory_order_release);
}

AudioEndpoint::AudioEndpoint(std::shared_ptr<BridgeShared> shared, std::span<const float> defaults,
                             TelemetryWriter telemetry)
    : shared_(std::move(shared)), local_(shared_->mirror.n_), telemetry_(std::move(telemetry)) {
  // The local copy starts from the same defaults as both mirrors, 0 past the end of defaults.
  for (std::size_t i = 0; i < local_.size(); ++i) local_[i] = default_at(defaults, i);
}

void AudioEndpoint::set_host_value(std::uint32_t index, float value) noexcept {
  ParamMirror& mirror = shared_->mirror;
  if (index >= local_.size() || !is_finite(value)) return;
  local_[index] = value;
  mirror.host_[index].store(bits_of(value), std::memory_order_relaxed);
  // Release: a poller that sees the bit also sees the value.
  mirror.dirty_[index / 64].fetch_or(std::uint64_t{1} << (index % 64), std::memory_order_release);
}

float AudioEndpoint::current_value(std::uint32_t index) const noexcept {
  const ParamMirror& mirror = shared_->mirror;
  if (index >= local_.size()) return 0.0f;
  // While replaced is set, the audio side's own copy may be stale, so the answer comes from the
  // GUI mirror instead.
  if (mirror.replaced_.load(std::memory_order_acquire) != 0) return mirror.gui_value(index);
  return local_[index];
}

BridgeEndpoints new_bridge(std::span<const float> defaults, std::size_t n, std::size_t ring_capacity,
                           std::uint32_t frame_words) {
  auto shared = std::make_shared<BridgeShared>(defaults, n, ring_capacity);
  Telemetry telemetry = new_telemetry(frame_words);
  BridgeEndpoints endpoints;
  endpoints.gui = std::make_unique<GuiBridge>(shared, std::move(telemetry.reader));
  endpoints.audio = std::make_unique<AudioEndpoint>(std::move(shared), defaults, std::move(telemetry.writer));
  return endpoints;
}

}  // namespace mosswork
