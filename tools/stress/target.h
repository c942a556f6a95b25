#pragma once

// What the stress scenarios drive: one plug-in instance behind either of its
// faces (CLAP or VST3), with the host's calls split by the thread a host makes
// them on. Blocks are described in one neutral form, wrong values included,
// and each face passes them on as faithfully as its interface lets it.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvo::stress {

inline constexpr std::uint32_t MAX_BLOCK_FRAMES = 8192;
inline constexpr std::size_t MAX_BLOCK_EVENTS = 256;

// One event of a block. Values are "unit" values: 0 to 1 is the legal range
// (velocity, or the parameter's range from its minimum to its maximum); a face
// maps them onto its own scale, NaN, infinities and far-out values included.
struct StressEvent {
  enum class Kind : std::uint8_t { note_on, note_off, param };
  Kind kind = Kind::note_on;
  std::uint32_t time = 0;  // may lie past the block or out of order
  int key = 60;
  int channel = 0;
  int port = 0;
  std::uint32_t param = 0;  // an index into the parameter list; past its end names no parameter
  double value = 0.8;
};

// How the output buffers of a block are laid out.
enum class OutputLayout : std::uint8_t {
  stereo,         // as declared
  mono,           // one channel where two are declared (some validators)
  null_channels,  // two channels whose pointers are null
  no_outputs,     // no output bus at all
};

struct BlockSpec {
  std::uint32_t frames = 0;
  std::span<const StressEvent> events;
  OutputLayout layout = OutputLayout::stereo;
};

struct BlockResult {
  bool ok = false;                  // the call did not report an error
  std::uint32_t non_finite = 0;     // samples that were NaN or infinite
  float peak = 0.0f;                // largest magnitude written
  std::size_t allocations = 0;      // heap allocations inside the call (when counting is linked in)
};

class StressTarget {
 public:
  virtual ~StressTarget() = default;

  // --- the main thread (the thread that made the target) ---
  virtual bool activate(double sample_rate, std::uint32_t max_frames) = 0;
  virtual void deactivate() = 0;
  virtual std::optional<std::vector<std::uint8_t>> save_state() = 0;
  virtual bool load_state(std::span<const std::uint8_t> bytes) = 0;
  // Parameter changes delivered outside processing (a flush while inactive, or the controller).
  virtual void set_params_idle(std::span<const StressEvent> changes) = 0;
  // Opens the editor in a window, lets it run for a few frames, and closes it; false when it could not open.
  virtual bool open_and_close_editor(int frames) = 0;
  virtual std::uint32_t param_count() const = 0;
  // How many parameters the host would read as not finite or outside their range.
  virtual std::uint32_t params_out_of_range() = 0;

  // --- the audio thread ---
  virtual bool start_processing() = 0;
  virtual void stop_processing() = 0;
  // A flush between stop and start of processing (CLAP); VST3 has no such call and does nothing.
  virtual void flush_while_active(std::span<const StressEvent> changes) = 0;
  virtual BlockResult process(const BlockSpec& block) = 0;
};

enum class Face : std::uint8_t { clap, vst3 };

// One instance of korvo-7b behind the given face; the calling thread is its main thread.
std::unique_ptr<StressTarget> make_target(Face face);

std::string face_name(Face face);

}  // namespace korvo::stress
