#pragma once

// The audio side's one-way report to the editor: scope samples, channel
// peaks, four pairs of peak maxima, sixteen meter values and a double-buffered
// frame, all in one bank of shared atomic words. One writer (audio thread),
// one reader (UI thread); nothing locks or waits. The "take" operations reset
// what they read with an atomic swap, and peaks are raised with an atomic
// maximum, so no peak is lost between a read and its reset.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "mosswork-bridge/words.h"

namespace mosswork {

// Word numbers in the bank.
namespace telemetry_words {
inline constexpr std::size_t SCOPE_COUNTER = 0;  // total scope samples written, wrapping at 2^32
inline constexpr std::size_t CHANNEL_COUNT = 1;  // channels of the last published block (0, 1 or 2)
inline constexpr std::size_t PEAKS = 2;          // words 2 and 3: channel peaks
inline constexpr std::size_t PEAK_PAIRS = 4;     // words 4..11: pair k at 4 + 2k and 5 + 2k
inline constexpr std::size_t METERS = 12;        // words 12..27
inline constexpr std::size_t SCOPE = 28;         // words 28..4123: the scope ring
inline constexpr std::size_t FRAME_SEQUENCE = 4124;  // 0 while no frame was published
inline constexpr std::size_t FRAME_SIZE = 4125;      // n
inline constexpr std::size_t FRAME_SLOTS = 4126;     // slot s at 4126 + s * (n + 1): length word, n data words
}  // namespace telemetry_words

inline constexpr std::size_t SCOPE_LEN = 4096;
inline constexpr std::size_t METER_COUNT = 16;
inline constexpr std::size_t PEAK_PAIR_COUNT = 4;
inline constexpr std::uint32_t MAX_FRAME = 65536;

// Number of words the bank needs for a frame of n words.
constexpr std::size_t telemetry_word_count(std::uint32_t n) noexcept { return 2 * std::size_t{n} + 4128; }

class TelemetrySource;

// The writer's sinks: what the engine's read-outs hand their data to, and
// what publish_telemetry fills from the output. Audio thread only.
class TelemetryWriter {
 public:
  explicit TelemetryWriter(SharedWords words);

  // Appends samples to the scope ring and marks that the engine supplied
  // scope samples in this block.
  void write_scope(std::span<const float> samples) noexcept;
  // slot < 16: stores the meter value; other slots are ignored.
  void write_meter(std::uint32_t slot, float value) noexcept;
  // k <= 3: raises pair k to |a| and |b|; other k (and NaN values) are ignored.
  void max_peak_pair(std::uint32_t k, float a, float b) noexcept;

  const SharedWords& words() const noexcept { return words_; }

 private:
  friend void publish_telemetry(TelemetryWriter&, TelemetrySource&, const float* const*, std::uint32_t,
                                std::uint32_t) noexcept;
  void append_scope_sample(float sample) noexcept;
  void finish_scope() noexcept;

  SharedWords words_;
  std::uint32_t scope_counter_ = 0;
  std::uint32_t frame_sequence_ = 0;
  std::uint32_t frame_capacity_ = 0;
  bool scope_supplied_ = false;
};

// What the engine offers the telemetry at the end of a block. The engine's
// own read-outs hand their data to the writer's sinks.
class TelemetrySource {
 public:
  virtual ~TelemetrySource() = default;
  // Scope samples captured since the last call, through writer.write_scope.
  virtual void drain_scope(TelemetryWriter& writer) noexcept = 0;
  // The four pairs of peak maxima, read and reset, through writer.max_peak_pair.
  virtual void take_meters(TelemetryWriter& writer) noexcept = 0;
  // The meter word, read and reset, through writer.write_meter(0, ...).
  virtual void take_meter_word(TelemetryWriter& writer) noexcept = 0;
};

// End of every process call that rendered audio (audio thread): the engine's
// scope samples (or, when it gave none, the mono mix of the output), the
// output's channel peaks and channel count, the peak pairs and the meter
// word. `channels` holds channel_count pointers to `frames` samples each.
void publish_telemetry(TelemetryWriter& writer, TelemetrySource& engine, const float* const* channels,
                       std::uint32_t channel_count, std::uint32_t frames) noexcept;

struct Peaks {
  std::uint32_t count = 0;           // min(channel count, 2)
  std::array<float, 2> values{};     // peaks of channels 0 and 1 (0 beyond count)
};

// The editor's view of the telemetry. UI thread only.
class TelemetryReader {
 public:
  explicit TelemetryReader(SharedWords words);

  // The output's channel peaks since the previous take, reset to 0.
  Peaks take_peaks() noexcept;
  // The sixteen meter values, unchanged.
  std::array<float, METER_COUNT> read_meters() const noexcept;
  // k <= 3: pair k since the previous take, reset to 0; nothing for other k.
  std::optional<std::pair<float, float>> take_peak_pair(std::uint32_t k) noexcept;
  // The scope ring oldest sample first; answers whether it moved since the
  // previous call.
  bool read_scope(std::span<float, SCOPE_LEN> out) noexcept;
  // Whether the ring moved since the previous read_scope, without copying it.
  bool scope_moved() const noexcept { return words_->load(telemetry_words::SCOPE_COUNTER) != last_scope_counter_; }
  // True when a newer frame was copied into frame(); false when nothing is new
  // (or the writer kept moving during four attempts).
  bool read_frame() noexcept;
  // The last frame read_frame accepted.
  std::span<const float> frame() const noexcept { return {frame_.data(), frame_len_}; }

  const SharedWords& words() const noexcept { return words_; }

 private:
  SharedWords words_;
  std::uint32_t frame_capacity_;
  std::vector<float> frame_;
  std::vector<std::uint32_t> scratch_;
  std::size_t frame_len_ = 0;
  std::uint32_t last_sequence_ = 0;
  std::uint32_t last_scope_counter_ = 0;
};

struct Telemetry {
  TelemetryWriter writer;
  TelemetryReader reader;
};

// A frame of n words; n above MAX_FRAME is fatal ("a frame of {n} words is
// over MAX_FRAME").
Telemetry new_telemetry(std::uint32_t n);

// A second reader over the same words.
TelemetryReader new_telemetry_reader(const SharedWords& words);

}  // namespace mosswork
