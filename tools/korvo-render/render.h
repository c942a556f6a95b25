#pragma once

// korvo-render's work: plays a note script through a CLAP plug-in module, one thread, and
// writes what it renders to a WAV file (see note_script.h and wav_writer.h for the formats).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvo::render {

inline constexpr std::size_t MAX_SCRIPT_BYTES = 16u << 20;
inline constexpr std::size_t MAX_STATE_BYTES = 64u << 20;
inline constexpr std::uint32_t MAX_BLOCK_FRAMES = 8192;
inline constexpr double DEFAULT_TAIL_SECONDS = 2.0;

struct RenderOptions {
  std::string plugin_path;                // the .clap module, UTF-8
  std::string script_path;                // the note script (or the name its text goes by)
  std::optional<std::string> script_text; // the script itself, read instead of script_path
  std::string out_path;                   // the WAV file to write
  std::optional<std::string> state_path;  // a saved plug-in state to load before playing
  std::uint32_t sample_rate = 48000;
  std::uint32_t block_frames = 512;       // frames per process call (the last call may be shorter)
  double tail_seconds = DEFAULT_TAIL_SECONDS;
  // Parameter values (by CLAP id) sent at the first frame, before the script's own
  // events: a preset to play the script with.
  std::vector<std::pair<std::uint32_t, double>> start_values;
};

struct RenderResult {
  std::uint64_t frames = 0;
  double audio_seconds = 0.0;
  double cpu_seconds = 0.0;   // this thread's CPU time over the render loop: process calls, events, file writes
  double wall_seconds = 0.0;  // the wall-clock time inside the plug-in's process calls
  float peak = 0.0f;          // the largest absolute finite sample
  std::uint64_t non_finite_samples = 0;
  std::vector<std::string> plugin_log;  // what the plug-in logged through the host
};

std::expected<RenderResult, std::string> render(const RenderOptions& options);

}  // namespace korvo::render
