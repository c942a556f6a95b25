#pragma once

// The note script korvo-render plays: a small line-based text format.
//
//   # a comment runs from '#' to the end of the line; blank lines are ignored
//   tempo 120                      beats per minute (10 to 1000), at most once, anywhere;
//                                  120 when absent; the whole script plays at this tempo
//   note <time> <key> <velocity> <length>
//                                  key 0-127 (60 is middle C), velocity 0-1, length > 0
//   param <time> <index> <value>   sets the parameter at this index of the plug-in's list
//                                  (0-based, as the host sees it) to a plain value in its range
//   wheel <time> <amount>          the modulation wheel (MIDI controller 1), amount 0-1
//   pressure <time> <amount>       channel pressure (aftertouch), amount 0-1
//
// Times and lengths are beats (quarter notes at the tempo) when written as a bare number or
// with a "b" suffix ("2", "2.5b"), seconds with an "s" suffix ("1.25s"); times count from
// the start of the render and may not be negative. Numbers are plain decimals ("0.5", "1e-3"
// is also taken). Events at the same sample play in this order: parameter changes, wheel
// and pressure, note releases, note starts, each kind in script order, so a note that ends where the same key
// starts again is retriggered. A release ends its key, so notes on one key should not
// overlap. Lines are at most max_line_bytes long, a script has at most max_events notes and
// parameter changes, and a render lasts at most max_render_seconds.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace korvo::render {

// Limits on what a script may ask for: a render over an hour or a file with more events
// than any phrase needs is refused rather than attempted.
inline constexpr double MAX_RENDER_SECONDS = 3600.0;
inline constexpr std::size_t MAX_EVENTS = 100000;
inline constexpr std::size_t MAX_LINE_BYTES = 1000;
inline constexpr double MIN_TEMPO = 10.0;
inline constexpr double MAX_TEMPO = 1000.0;
inline constexpr double DEFAULT_TEMPO = 120.0;

// A time or a length as written: beats or seconds.
struct ScriptTime {
  double amount = 0.0;
  bool seconds = false;
  bool operator==(const ScriptTime&) const = default;
};

struct ScriptNote {
  int line = 0;
  ScriptTime time;
  int key = 0;
  double velocity = 0.0;
  ScriptTime length;
};

struct ScriptParam {
  int line = 0;
  ScriptTime time;
  std::uint32_t index = 0;
  double value = 0.0;
};

// A performance control: the modulation wheel or channel pressure.
struct ScriptControl {
  enum class Kind : std::uint8_t { wheel, pressure };
  int line = 0;
  ScriptTime time;
  Kind kind = Kind::wheel;
  double amount = 0.0;  // 0-1
};

struct Script {
  double tempo = DEFAULT_TEMPO;
  std::vector<ScriptNote> notes;
  std::vector<ScriptParam> params;
  std::vector<ScriptControl> controls;

  double seconds(ScriptTime t) const { return t.seconds ? t.amount : t.amount * 60.0 / tempo; }
  // Where the last note ends or the last parameter change happens, in seconds.
  double end_seconds() const;
};

struct ScriptError {
  int line = 0;  // 1-based; 0 when the error is about the whole script
  std::string message;
};

// Parses a whole script. Any malformed line is an error naming its line and reason.
std::expected<Script, ScriptError> parse_script(std::string_view text);

// One event of a render, at a frame counted from the start of the render.
struct TimedEvent {
  // The order at one frame.
  enum class Kind : std::uint8_t { param = 0, control = 1, note_off = 2, note_on = 3 };
  std::uint64_t frame = 0;
  Kind kind = Kind::note_on;
  int line = 0;             // the script line it came from
  int key = 0;              // notes
  double velocity = 0.0;    // note_on
  std::uint32_t index = 0;  // param: the parameter's index
  double value = 0.0;       // param
  std::uint8_t midi[3] = {};  // control: the MIDI message
};

struct RenderPlan {
  std::vector<TimedEvent> events;  // in play order
  std::uint64_t frames = 0;        // the whole render, tail included
};

// Places the script's events on frames at a sample rate and adds the tail (seconds after
// the last event). Refuses a render over max_render_seconds or with no frames at all.
std::expected<RenderPlan, std::string> plan_render(const Script& script, std::uint32_t sample_rate,
                                                   double tail_seconds);

}  // namespace korvo::render
