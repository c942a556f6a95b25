#pragma once

// The edit bridge: the only channel between the editor (UI thread) and the
// audio side besides the processing flag. Three kinds of traffic, no locks:
//  - edits from the editor: a bounded single-producer single-consumer ring of
//    EditMessages, plus the GUI mirror of the values the editor sent;
//  - values the host set on the audio side: the host mirror plus dirty bits;
//  - telemetry from the audio side (telemetry.h).
// new_bridge builds it and splits it into the GUI endpoint (GuiBridge) and the
// audio endpoint (AudioEndpoint, which the Link owns; link.h).

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "mosswork-bridge/telemetry.h"

namespace mosswork {

enum class EditKind : std::uint16_t {
  value = 0,
  gesture_begin = 1,
  gesture_end = 2,
  setting = 3,       // slot = setting slot, low 16 bits of index = setting value
  preset_start = 4,  // start of a preset's values; no effect on the audio side
};

// One edit, 12 bytes: kind, setting slot, parameter index (or setting value), plain value.
struct EditMessage {
  std::uint16_t kind = 0;
  std::uint16_t slot = 0;
  std::uint32_t index = 0;
  float value = 0.0f;

  static constexpr EditMessage value_edit(std::uint32_t index, float value) noexcept {
    return {static_cast<std::uint16_t>(EditKind::value), 0, index, value};
  }
  static constexpr EditMessage gesture_begin(std::uint32_t index) noexcept {
    return {static_cast<std::uint16_t>(EditKind::gesture_begin), 0, index, 0.0f};
  }
  static constexpr EditMessage gesture_end(std::uint32_t index) noexcept {
    return {static_cast<std::uint16_t>(EditKind::gesture_end), 0, index, 0.0f};
  }
  static constexpr EditMessage setting(std::uint16_t slot, std::uint16_t value) noexcept {
    return {static_cast<std::uint16_t>(EditKind::setting), slot, value, 0.0f};
  }
  static constexpr EditMessage preset_start() noexcept {
    return {static_cast<std::uint16_t>(EditKind::preset_start), 0, 0, 0.0f};
  }
};
static_assert(sizeof(EditMessage) == 12);

// The values both endpoints share: one atomic word per parameter on each side
// (a float's bits), the dirty bits of the host side, and two one-shot flags.
class ParamMirror {
 public:
  explicit ParamMirror(std::span<const float> defaults, std::size_t n);
  ParamMirror(const ParamMirror&) = delete;
  ParamMirror& operator=(const ParamMirror&) = delete;

  std::size_t size() const noexcept { return n_; }
  // The last value the editor sent or replaced.
  float gui_value(std::size_t index) const noexcept;
  // The last value the audio side received from the host.
  float host_value(std::size_t index) const noexcept;

 private:
  friend class GuiBridge;
  friend class AudioEndpoint;
  friend class Link;

  std::size_t n_;
  std::unique_ptr<std::atomic<std::uint32_t>[]> gui_;
  std::unique_ptr<std::atomic<std::uint32_t>[]> host_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> dirty_;
  std::size_t dirty_words_;
  std::atomic<std::uint8_t> resync_{0};    // an edit was lost: resend every value
  std::atomic<std::uint8_t> replaced_{0};  // the editor replaced every value at once
};

// The single-producer single-consumer ring of edits. Counters run from 0 to
// 2 * capacity - 1 so that full and empty differ; head and tail each sit on
// their own cache line.
class EditRing {
 public:
  // A capacity whose buffer cannot be represented is fatal.
  explicit EditRing(std::size_t capacity);
  EditRing(const EditRing&) = delete;
  EditRing& operator=(const EditRing&) = delete;

  std::size_t capacity() const noexcept { return capacity_; }

 private:
  friend class GuiBridge;
  friend class AudioEndpoint;
  friend class Link;

  std::size_t advance(std::size_t counter) const noexcept { return counter + 1 == 2 * capacity_ ? 0 : counter + 1; }
  std::size_t slot_of(std::size_t counter) const noexcept {
    return counter >= capacity_ ? counter - capacity_ : counter;
  }
  bool full(std::size_t head, std::size_t tail) const noexcept {
    const std::size_t used = tail >= head ? tail - head : tail + 2 * capacity_ - head;
    return used == capacity_;
  }

  alignas(128) std::atomic<std::size_t> head_{0};
  alignas(128) std::atomic<std::size_t> tail_{0};
  alignas(128) std::size_t capacity_;
  std::unique_ptr<EditMessage[]> slots_;
};

// What both endpoints hold: the mirror and the ring. Released by whichever
// endpoint goes last.
struct BridgeShared {
  BridgeShared(std::span<const float> defaults, std::size_t n, std::size_t capacity)
      : mirror(defaults, n), ring(capacity) {}
  ParamMirror mirror;
  EditRing ring;
};

// The editor's end of the bridge. UI thread only.
class GuiBridge {
 public:
  GuiBridge(std::shared_ptr<BridgeShared> shared, TelemetryReader telemetry);

  // Sends one edit. A value message first stores its value in the GUI mirror.
  // A full ring never blocks: the message is dropped, the overflow count rises
  // and the audio side resends every value at its next sync. A gesture or
  // value message whose index is not a parameter, or a non-finite value, is
  // refused (nothing happens).
  void send(const EditMessage& message) noexcept;

  // Calls callback(index, value) for every parameter the host changed since
  // the last poll, in index order, with the host's newest value.
  template <typename Callback>
  void poll_host_changes(Callback&& callback) {
    ParamMirror& m = shared_->mirror;
    for (std::size_t w = 0; w < m.dirty_words_; ++w) {
      std::uint64_t bits = m.dirty_[w].exchange(0, std::memory_order_acquire);
      while (bits != 0) {
        const unsigned bit = static_cast<unsigned>(std::countr_zero(bits));
        bits &= bits - 1;
        const std::size_t index = w * 64 + bit;
        callback(static_cast<std::uint32_t>(index), m.host_value(index));
      }
    }
  }

  // Hands the audio side a whole new value set: min(count, n) values go into
  // the GUI mirror (a non-finite value keeps the old one), then the replaced
  // flag is set (also for an empty list).
  void replace_all(std::span<const float> values) noexcept;

  TelemetryReader& telemetry() noexcept { return telemetry_; }
  const ParamMirror& mirror() const noexcept { return shared_->mirror; }
  // Messages dropped because the ring was full.
  std::uint64_t overflow_count() const noexcept { return overflows_; }

 private:
  std::shared_ptr<BridgeShared> shared_;
  TelemetryReader telemetry_;
  std::size_t tail_ = 0;         // producer's own tail
  std::size_t cached_head_ = 0;  // producer's copy of the head
  std::uint64_t overflows_ = 0;
};

// The audio side's end of the bridge: the audio thread's own copy of every
// value and the telemetry writer. Used on the audio thread while active, on
// the UI thread while inactive; never by two threads at once.
class AudioEndpoint {
 public:
  AudioEndpoint(std::shared_ptr<BridgeShared> shared, std::span<const float> defaults, TelemetryWriter telemetry);

  std::size_t param_count() const noexcept { return local_.size(); }

  // A value the host set: the audio side's copy and the host mirror take it
  // and the editor's next poll reports it. An index that is not a parameter,
  // or a non-finite value, is ignored.
  void set_host_value(std::uint32_t index, float value) noexcept;

  // The GUI mirror while a replacement is pending (the flag stays set), else
  // the audio side's own copy. 0 for an index that is not a parameter.
  float current_value(std::uint32_t index) const noexcept;

  TelemetryWriter& telemetry() noexcept { return telemetry_; }
  const ParamMirror& mirror() const noexcept { return shared_->mirror; }

 private:
  friend class Link;

  std::shared_ptr<BridgeShared> shared_;
  std::vector<float> local_;
  TelemetryWriter telemetry_;
  std::size_t head_ = 0;         // consumer's own head
  std::size_t cached_tail_ = 0;  // consumer's copy of the tail
};

struct BridgeEndpoints {
  std::unique_ptr<GuiBridge> gui;
  std::unique_ptr<AudioEndpoint> audio;
};

// Builds the bridge for n parameters: both mirrors and the audio side's
// values start as the defaults (0 past the end of `defaults`), the ring
// (`ring_capacity` messages) is empty, and the telemetry carries a frame of
// `frame_words` words (fatal above MAX_FRAME). The runtime uses n = 395,
// capacity 1024 and no frame words.
BridgeEndpoints new_bridge(std::span<const float> defaults, std::size_t n, std::size_t ring_capacity,
                           std::uint32_t frame_words);

}  // namespace mosswork
