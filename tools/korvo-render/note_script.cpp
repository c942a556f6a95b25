/*
 * Parses the note-script text format into a Script and turns a Script into a frame-stamped render
 * plan. parse_script reads one line at a time and returns the first mistake as a ScriptError with
 * its line number. Times and lengths stay as parsed, in beats or seconds, until script.seconds
 * converts them. plan_render calls end_seconds to find the render's length and gives each note a
 * start and a release event. It then sorts all events by frame and kind and works out the frame
 * count.
 */
#include "note_script.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace korvo::render {
namespace {

// An hour at the fastest tempo: no time or length in a script can be further than this.
constexpr double MAX_SCRIPT_BEATS = MAX_RENDER_SECONDS * MAX_TEMPO / 60.0;

// A word of the script for an error message: printable ASCII only, and not too long.
std::string quoted(std::string_view word) {
  constexpr std::size_t max_shown = 32;
  std::string out = "'";
  for (std::size_t i = 0; i < word.size() && i < max_shown; ++i) {
    const unsigned char c = static_cast<unsigned char>(word[i]);
    out += (c >= 0x20 && c < 0x7f) ? static_cast<char>(c) : '?';
  }
  if (word.size() > max_shown) out += "...";
  out += "'";
  return out;
}

// '\n' is not needed here because lines are already split on it; '\r' is included so files with
// CRLF line ends parse.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && is_space(line[i])) ++i;
    const std::size_t start = i;
    while (i < line.size() && !is_space(line[i])) ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
  return words;
}

// A finite decimal number taking the whole word.
std::expected<double, std::string> parse_number(std::string_view word, std::string_view what) {
  // "1e999" is reported as out of range. "inf" and "nan", which std::from_chars accepts, fail the
  // isfinite test as not a number.
  double value = 0.0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error == std::errc::result_out_of_range) return std::unexpected(std::string(what) + " " + quoted(word) + " is out of range");
  if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value)) {
    return std::unexpected(std::string(what) + " " + quoted(word) + " is not a number");
  }
  return value;
}

template <typename Int>
std::expected<Int, std::string> parse_integer(std::string_view word, std::string_view what) {
  // For std::uint32_t, "-1" fails as not a whole number and "4294967296" as out of range; "1.0" is
  // not a whole number either.
  Int value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error == std::errc::result_out_of_range) return std::unexpected(std::string(what) + " " + quoted(word) + " is out of range");
  if (error != std::errc() || end != word.data() + word.size()) {
    return std::unexpected(std::string(what) + " " + quoted(word) + " is not a whole number");
  }
  return value;
}

// "2", "2b": beats; "1.5s": seconds. Never negative, never past an hour.
std::expected<ScriptTime, std::string> parse_time(std::string_view word, std::string_view what) {
  // Only the last character is a unit: a bare "s" leaves an empty number and fails, and "2bs"
  // fails as well.
  ScriptTime time;
  std::string_view number = word;
  if (!word.empty() && (word.back() == 's' || word.back() == 'b')) {
    time.seconds = word.back() == 's';
    number.remove_suffix(1);
  }
  auto amount = parse_number(number, what);
  // Any number error, out of range included, is reported with the whole word as not a number of
  // beats or seconds.
  if (!amount) return std::unexpected(std::string(what) + " " + quoted(word) + " is not a number of beats or seconds");
  time.amount = *amount == 0.0 ? 0.0 : *amount;  // no negative zero
  if (time.amount < 0.0) return std::unexpected(std::string(what) + " " + quoted(word) + " is negative");
  // The limit follows the unit: seconds against the render limit, beats against that limit at the
  // fastest tempo (3600 s at 1000 bpm is 60000 beats).
  if (time.amount > (time.seconds ? MAX_RENDER_SECONDS : MAX_SCRIPT_BEATS)) {
    return std::unexpected(std::string(what) + " " + quoted(word) + " is past the one-hour limit");
  }
  return time;
}

// An example message: "note takes 4 values (time, key, velocity, length), got 3".
std::string count_error(std::string_view command, std::size_t want, std::size_t got, std::string_view form) {
  return std::string(command) + " takes " + std::to_string(want) + (want == 1 ? " value (" : " values (") +
         std::string(form) + "), got " + std::to_string(got);
}

}  // namespace

// The latest moment any event reaches: a note counts until its end, parameter changes and controls
// at their times. An empty script gives 0.
double Script::end_seconds() const {
  double end = 0.0;
  for (const ScriptNote& note : notes) end = std::fmax(end, seconds(note.time) + seconds(note.length));
  for (const ScriptParam& param : params) end = std::fmax(end, seconds(param.time));
  for (const ScriptControl& control : controls) end = std::fmax(end, seconds(control.time));
  return end;
}

std::expected<Script, ScriptError> parse_script(std::string_view text) {
  Script script;
  bool tempo_seen = false;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark some editors write
  int line_number = 0;
  // Without a trailing newline the last line is still read, and a trailing newline adds no empty
  // line; blank and comment lines still count toward line numbers.
  while (!text.empty()) {
    ++line_number;
    const std::size_t newline = text.find('\n');
    std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    // Captures line_number by reference, so each error carries the number of the line being read.
    auto fail = [&](std::string message) { return std::unexpected(ScriptError{line_number, std::move(message)}); };

    // Measured before the comment is cut off, so a long comment also fails the line.
    if (line.size() > MAX_LINE_BYTES) return fail("the line is longer than " + std::to_string(MAX_LINE_BYTES) + " bytes");
    // Unlike the probe's own splitter, any '#' ends the line's words, even in the middle of a
    // word.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const std::vector<std::string_view> words = split_words(line);
    if (words.empty()) continue;
    const std::string_view command = words[0];
    const std::size_t values = words.size() - 1;

    if (command == "tempo") {
      if (values != 1) return fail(count_error(command, 1, values, "beats per minute"));
      // Times are only converted later through script.seconds, so one tempo line anywhere in the
      // script governs every time in it.
      if (tempo_seen) return fail("tempo is given twice (the whole script plays at one tempo)");
      auto bpm = parse_number(words[1], "tempo");
      if (!bpm) return fail(bpm.error());
      if (*bpm < MIN_TEMPO || *bpm > MAX_TEMPO) {
        return fail("tempo " + quoted(words[1]) + " is outside 10 to 1000 beats per minute");
      }
      script.tempo = *bpm;
      tempo_seen = true;
    } else if (command == "note" || command == "param" || command == "wheel" || command == "pressure") {
      // The three kinds share one limit, checked before the line is parsed, so any event line
      // beyond MAX_EVENTS fails whatever it holds.
      if (script.notes.size() + script.params.size() + script.controls.size() >= MAX_EVENTS) {
        return fail("more than " + std::to_string(MAX_EVENTS) + " events");
      }
      if (command == "note") {
        if (values != 4) return fail(count_error(command, 4, values, "time, key, velocity, length"));
        ScriptNote note;
        note.line = line_number;
        auto time = parse_time(words[1], "time");
        if (!time) return fail(time.error());
        auto key = parse_integer<int>(words[2], "key");
        if (!key) return fail(key.error());
        if (*key < 0 || *key > 127) return fail("key " + quoted(words[2]) + " is outside 0 to 127");
        auto velocity = parse_number(words[3], "velocity");
        if (!velocity) return fail(velocity.error());
        if (!(*velocity >= 0.0 && *velocity <= 1.0)) return fail("velocity " + quoted(words[3]) + " is outside 0 to 1");
        auto length = parse_time(words[4], "length");
        if (!length) return fail(length.error());
        // A length of "0" or "0s" is refused here; parse_time alone allows zero.
        if (length->amount <= 0.0) return fail("length " + quoted(words[4]) + " is not above 0");
        note.time = *time;
        note.key = *key;
        note.velocity = *velocity;
        note.length = *length;
        script.notes.push_back(note);
      } else if (command == "wheel" || command == "pressure") {
        if (values != 2) return fail(count_error(command, 2, values, "time, amount"));
        ScriptControl control;
        control.line = line_number;
        control.kind = command == "wheel" ? ScriptControl::Kind::wheel : ScriptControl::Kind::pressure;
        auto time = parse_time(words[1], "time");
        if (!time) return fail(time.error());
        auto amount = parse_number(words[2], "amount");
        if (!amount) return fail(amount.error());
        if (!(*amount >= 0.0 && *amount <= 1.0)) return fail("amount " + quoted(words[2]) + " is outside 0 to 1");
        control.time = *time;
        control.amount = *amount;
        script.controls.push_back(control);
      } else {
        if (values != 3) return fail(count_error(command, 3, values, "time, parameter index, value"));
        ScriptParam param;
        param.line = line_number;
        auto time = parse_time(words[1], "time");
        if (!time) return fail(time.error());
        // The index is not compared with the plug-in's parameters here, and the value may be any
        // finite number.
        auto index = parse_integer<std::uint32_t>(words[2], "parameter index");
        if (!index) return fail(index.error());
        auto value = parse_number(words[3], "value");
        if (!value) return fail(value.error());
        param.time = *time;
        param.index = *index;
        param.value = *value;
        script.params.push_back(param);
      }
    } else {
      return fail("unknown command " + quoted(command) + " (expected tempo, note, param, wheel or pressure)");
    }
  }
  return script;
}

std::expected<RenderPlan, std::string> plan_render(const Script& script, std::uint32_t sample_rate,
                                                   double tail_seconds) {
  if (sample_rate == 0) return std::unexpected("the sample rate is 0");
  // Written as a negated range test so that a NaN tail is also refused.
  if (!(tail_seconds >= 0.0 && tail_seconds <= MAX_RENDER_SECONDS)) {
    return std::unexpected("the tail must be between 0 and 3600 seconds");
  }
  // The script's last moment plus the tail; for example, a note ending at 3 s with a 2 s tail
  // gives 5 s.
  const double total = script.end_seconds() + tail_seconds;
  if (total > MAX_RENDER_SECONDS) {
    return std::unexpected("the render would last " + std::to_string(total) +
                           " seconds, over the limit of 3600 seconds (one hour)");
  }
  const double rate = static_cast<double>(sample_rate);
  // Rounds to the nearest frame, with halves away from zero: 0.5 s at 48000 Hz is frame 24000.
  auto frame_at = [&](double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * rate)); };

  RenderPlan plan;
  // Two events per note, a start and a release.
  plan.events.reserve(script.params.size() + script.controls.size() + 2 * script.notes.size());
  for (const ScriptParam& param : script.params) {
    TimedEvent event;
    event.frame = frame_at(script.seconds(param.time));
    event.kind = TimedEvent::Kind::param;
    event.line = param.line;
    event.index = param.index;
    event.value = param.value;
    plan.events.push_back(event);
  }
  for (const ScriptControl& control : script.controls) {
    TimedEvent event;
    event.frame = frame_at(script.seconds(control.time));
    event.kind = TimedEvent::Kind::control;
    event.line = control.line;
    // The amount scaled to 0..127: 0.5 × 127 = 63.5 rounds to 64. A wheel event holds a controller
    // number in byte 1 and the amount in byte 2; pressure puts the amount in byte 1.
    const auto amount = static_cast<std::uint8_t>(std::lround(control.amount * 127.0));
    if (control.kind == ScriptControl::Kind::wheel) {
      event.midi[0] = 0xB0, event.midi[1] = 1, event.midi[2] = amount;
    } else {
      event.midi[0] = 0xD0, event.midi[1] = amount, event.midi[2] = 0;
    }
    plan.events.push_back(event);
  }
  for (const ScriptNote& note : script.notes) {
    const double start = script.seconds(note.time);
    TimedEvent on;
    on.frame = frame_at(start);
    on.kind = TimedEvent::Kind::note_on;
    on.line = note.line;
    on.key = note.key;
    on.velocity = note.velocity;
    // Copied from the start so the release keeps its key and line; only the kind, velocity and
    // frame change.
    TimedEvent off = on;
    off.kind = TimedEvent::Kind::note_off;
    off.velocity = 0.0;
    // A note always lasts at least one frame, so its release never comes before its start.
    off.frame = std::max(on.frame + 1, frame_at(start + script.seconds(note.length)));
    plan.events.push_back(on);
    plan.events.push_back(off);
  }
  // At one frame, the enum order of the kinds decides the order. The stable sort keeps events of
  // the same frame and kind in the order they were added, and within each kind that is script
  // order.
  std::stable_sort(plan.events.begin(), plan.events.end(), [](const TimedEvent& a, const TimedEvent& b) {
    if (a.frame != b.frame) return a.frame < b.frame;
    return a.kind < b.kind;
  });
  plan.frames = frame_at(total);
  // A release moved one frame later, or an event at the very end with no tail, can land on
  // frame_at(total) or later, so frames grows until every event frame is below it.
  if (!plan.events.empty()) plan.frames = std::max(plan.frames, plan.events.back().frame + 1);
  // Otherwise an empty script with a zero tail would produce a plan with no frames.
  if (plan.frames == 0) return std::unexpected("nothing to render: the script has no events and the tail is 0");
  return plan;
}

}  // namespace korvo::render
