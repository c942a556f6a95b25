#pragma once

// A layer's arpeggiator: keeps the keys routed to the layer while its Arp
// switch is on, orders them and plays them one at a time on a grid of beats,
// sending note ons and note offs to the layer's event sink. Step k starts at
// beat (k + s(k)) x step + start, where s(k) is the swing for odd k; k is a
// signed step index, so a pattern anchored at a negative beat position (a
// count-in) plays on the same grid. Audio thread only; nothing allocates.

#include "engine/synth/events.h"

#include <array>
#include <cstdint>
#include <limits>

namespace korvo {

enum class ArpMode : std::uint8_t { Up = 0, Down = 1, UpDown = 2, Random = 3, Played = 4 };

// Step length in beats by the Arp Rate index: 1/4, 1/8, 1/8T, 1/16, 1/16T, 1/32.
inline constexpr std::array<double, 6> ARP_RATES = {1.0, 1.0 / 2.0, 1.0 / 3.0, 1.0 / 4.0, 1.0 / 6.0, 1.0 / 8.0};

struct HeldNote {
  float velocity = 0.0f;
  std::uint8_t channel = 0;
  std::uint8_t key = 0;
  bool held = false;  // the key is down
};

class Arp {
 public:
  static constexpr std::size_t MAX_NOTES = 32;
  static constexpr double NEVER = std::numeric_limits<double>::infinity();

  // One of the seven arpeggiator parameters (0 Arp, 1 Hold, 2 Mode, 3 Octaves,
  // 4 Rate, 5 Gate, 6 Swing), plain value as the host has it; `beat` is the
  // engine's beat position.
  void set_param(std::size_t index, float value, double beat, const EventSink& sink) noexcept;

  // A key routed to the layer while the Arp switch is on. `host_grid` says the
  // host plays and gives the beat position: a new pattern starts on its grid
  // rather than at the key.
  void note_on(std::uint8_t channel, std::uint8_t key, float velocity, double beat, bool host_grid) noexcept;

  // Clears the held mark of (channel, key) if the arpeggiator holds it and,
  // unless Hold is on, drops it from the pattern. Answers whether it held it.
  bool release_key(std::uint8_t channel, std::uint8_t key) noexcept;

  // Drops (channel, key) from the pattern whether held or kept by Hold (a
  // choke); either may be any_note. With no key left the pattern stops, and
  // a sounding note is handed back so the caller can silence it.
  struct Sounding;
  Sounding drop(std::uint8_t channel, std::uint8_t key) noexcept;

  // Keeps only the held notes, sorted by key; with none left the pattern stops.
  void rebuild_order() noexcept;

  // Emits every event due at or before beat x.
  void tick(double x, const EventSink& sink) noexcept;

  // Beat of the next event: the next step while running, the end of the sounding note; infinite when nothing is due.
  double next_event_time() const noexcept;

  // Re-anchors the step grid on the host's beat (start 0) after a jump or when play starts.
  void resync(double beat) noexcept;

  // Forgets the held notes, the running state and the pattern position. The
  // sounding note is dropped too; it is handed back so the caller can end it.
  struct Sounding {
    bool sounding = false;
    std::uint8_t channel = 0;
    std::uint8_t key = 0;
  };
  Sounding stop() noexcept;

  // Step start in beats.
  double time(std::int64_t k) const noexcept;

  // Read-outs.
  bool on() const noexcept { return on_; }
  bool hold() const noexcept { return hold_; }
  bool running() const noexcept { return running_; }
  bool sounding() const noexcept { return sounding_; }
  bool busy() const noexcept { return running_ || sounding_; }
  std::int64_t next_step() const noexcept { return next_step_; }
  double off_time() const noexcept { return off_time_; }
  double step() const noexcept { return step_; }
  double gate() const noexcept { return gate_; }
  double swing() const noexcept { return swing_; }
  double start() const noexcept { return start_; }
  ArpMode mode() const noexcept { return static_cast<ArpMode>(mode_); }
  std::uint8_t octaves() const noexcept { return octaves_; }
  std::size_t count() const noexcept { return count_; }
  const HeldNote& note(std::size_t i) const noexcept { return notes_[i]; }

 private:
  void anchor(double beat) noexcept;
  void sort_order() noexcept;
  std::uint32_t next_random() noexcept;
  // The played key and its held note for the next pattern position; false when every try fails.
  bool choose(std::uint8_t& key, const HeldNote*& note) noexcept;

  bool running_ = false;
  std::int64_t next_step_ = 0;
  bool sounding_ = false;
  double off_time_ = 0.0;
  std::uint8_t sounding_channel_ = 0;
  std::uint8_t sounding_key_ = 0;
  std::array<HeldNote, MAX_NOTES> notes_{};
  std::size_t count_ = 0;
  std::array<std::uint8_t, MAX_NOTES> order_{};
  double step_ = 0.25;
  double gate_ = 0.5;
  double swing_ = 0.0;
  double start_ = 0.0;
  std::uint64_t pattern_pos_ = 0;
  std::int64_t last_random_ = -1;  // none
  std::uint32_t random_ = 0x9E3779B9u;
  bool on_ = false;
  bool hold_ = false;
  std::uint8_t mode_ = 0;
  std::uint8_t octaves_ = 1;
};

}  // namespace korvo
