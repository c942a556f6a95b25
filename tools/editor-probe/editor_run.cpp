/*
 * Runs a timed script of input and host events against an editor in a headless shell and keeps a
 * text trace of what changed. parse_editor_script turns text into Steps whose times never go back;
 * run_editor_script opens the editor window, then before each step advances the headless clock
 * tick by tick with a Recorder collect after each tick, applies the step, advances 1 ms and
 * collects again, and ends with six more ticks. The Recorder keeps what it last saw of settings,
 * status, overlays, tooltip and presents, so each collect writes only differences; with an engine
 * it also renders audio up to the current time. Requested snapshots come back with the trace.
 */
#include "editor_run.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "mosswork-host-native/editor_window.h"
#include "mosswork-host-native/headless/headless_shell.h"
#include "mosswork/editor/hosted_editor.h"
#include "text_lines.h"

namespace mosswork::probe {
namespace {

// Window tick used between steps and after the last one.
constexpr double TICK_MS = 16.0;
// An editor with an engine hears audio at this rate, rendered in blocks of this size.
constexpr double PLAY_RATE = 48000.0;
constexpr std::size_t PLAY_BLOCK = 256;

// %g keeps short numbers short: 0.5 prints "0.5", 1e-7 prints "1e-07".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// The audio side's view of the edits, as text.
struct EditTrace final : EditSink {
  // A fresh EditTrace is made for each collect, so these lines hold that call's edits only.
  std::vector<std::string> lines;
  void param_value(std::uint32_t id, float value) noexcept override {
    lines.push_back("value " + std::to_string(id) + " " + number(value));
  }
  void gesture_begin(std::uint32_t id) noexcept override { lines.push_back("begin " + std::to_string(id)); }
  void gesture_end(std::uint32_t id) noexcept override { lines.push_back("end " + std::to_string(id)); }
};

// The gap goes only between parts; no parts give an empty string.
std::string join(const std::vector<std::string>& parts, const char* gap) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : gap) + p;
  return out;
}

// Gives "x,y widthxheight", e.g. "10,20 30x40".
std::string rect_text(const PixelRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
}

class Recorder {
 public:
  // Holds references: the editor, view and window must outlive the Recorder.
  Recorder(ProbeEditor& editor, HostedEditor& view, headless::HeadlessWindow& window)
      : editor_(editor), view_(view), window_(window) {}

  // Everything that changed since the last call, stamped with `time`.
  void collect(double time, std::vector<std::string>& trace) {
    const std::string at = number(time) + " ";
    EditTrace edits;
    // With an engine, the edits go to the engine and audio is rendered up to `time`; without one
    // the inactive sync is used.
    if (editor_.engine) {
      sync_link(*editor_.link, editor_.table, edits, *editor_.engine);
      play_until(time);
    } else {
      sync_link_inactive(*editor_.link, editor_.table, edits);
    }
    if (!edits.lines.empty()) trace.push_back(at + "edits: " + join(edits.lines, ", "));
    for (std::size_t slot = 0; slot < SETTING_SLOTS; ++slot) {
      const auto value = editor_.link->setting(slot);
      // A slot is written only when it changes to a value; a change back to none updates the
      // record silently.
      if (value != settings_[slot]) {
        settings_[slot] = value;
        if (value) trace.push_back(at + "setting " + std::to_string(slot) + " = " + std::to_string(*value));
      }
    }
    const EditorView& view = view_.view();
    if (view.shown_status() != status_) {
      status_ = view.shown_status();
      trace.push_back(at + "status: " + status_.value_or("(none)"));
    }
    if (view.overlay_count() != overlays_) {
      overlays_ = view.overlay_count();
      trace.push_back(at + "overlays: " + std::to_string(overlays_));
    }
    if (view.tooltip() != tooltip_) {
      tooltip_ = view.tooltip();
      std::string where;
      if (const auto control = view.tooltip_control()) {
        // The tooltip's control is placed in pixels at the view's current scale.
        const DesignRect& r = editor_.faceplate->faceplate.controls[*control].rect;
        where = " over " + rect_text(to_pixel_rect(r, view.scale()));
      }
      trace.push_back(at + "tooltip: " + tooltip_.value_or("(none)") + where);
    }
    const auto& presents = window_.presents();
    // `presented_` counts presents already written, so each present appears once, stamped with its
    // own time rather than `time`.
    for (; presented_ < presents.size(); ++presented_) {
      std::vector<std::string> rects;
      for (const PixelRect& r : presents[presented_].rects) rects.push_back(rect_text(r));
      trace.push_back(number(presents[presented_].time_ms) + " presented: " + join(rects, "; "));
    }
  }

 private:
  ProbeEditor& editor_;
  HostedEditor& view_;
  headless::HeadlessWindow& window_;
  // Renders the engine up to `time` (ms) in blocks and publishes each block's telemetry,
  // as a host's audio thread would.
  void play_until(double time) {
    // Target frame count: 100 ms at 48000 Hz is 4800 frames, rendered as 18 blocks of 256 and one
    // of 192.
    const auto target = static_cast<std::uint64_t>(std::llround(time * PLAY_RATE / 1000.0));
    while (played_frames_ < target) {
      const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(target - played_frames_, PLAY_BLOCK));
      // Buffers are zeroed before each block; `n` never exceeds PLAY_BLOCK, the buffers' size.
      std::fill(left_.begin(), left_.end(), 0.0f);
      std::fill(right_.begin(), right_.end(), 0.0f);
      float* channels[2] = {left_.data(), right_.data()};
      editor_.engine->render_block(channels, 2, 0, n);
      publish_telemetry(editor_.link->audio().telemetry(), *editor_.engine, channels, 2, n);
      played_frames_ += n;
    }
  }

  std::array<std::optional<std::uint16_t>, SETTING_SLOTS> settings_{};
  // Frames rendered so far; the next play_until continues from here.
  std::uint64_t played_frames_ = 0;
  std::array<float, PLAY_BLOCK> left_{}, right_{};
  std::optional<std::string> status_;
  std::size_t overlays_ = 0;
  std::optional<std::string> tooltip_;
  std::size_t presented_ = 0;
};

std::optional<ShellButton> button_named(const std::vector<std::string>& args) {
  // No argument means left, so "press" alone presses the left button; any other name answers
  // nullopt.
  if (args.empty()) return ShellButton::left;
  if (args[0] == "right") return ShellButton::right;
  if (args[0] == "middle") return ShellButton::middle;
  return std::nullopt;
}

}  // namespace

std::expected<std::vector<Step>, std::string> parse_editor_script(std::string_view text) {
  std::vector<Step> steps;
  for (const Line& line : split_lines(text)) {
    // Each time must be finite and not below the previous step's (the first not below 0); equal
    // times are allowed, and lines of fewer than two words fail.
    const double last = steps.empty() ? 0.0 : steps.back().time_ms;
    const double time = line.words.size() < 2 ? NAN : parse_double(line.words[0]).value_or(NAN);
    if (!(std::isfinite(time) && time >= last))
      return std::unexpected("line " + std::to_string(line.number) + ": TIME COMMAND [ARGS], times never going back");
    // Words after the command become the step's arguments.
    steps.push_back(Step{time, line.words[1], {line.words.begin() + 2, line.words.end()}});
  }
  return steps;
}

std::expected<EditorRunResult, std::string> run_editor_script(ProbeEditor& editor, const std::vector<Step>& steps,
                                                              float zoom) {
  headless::HeadlessShell shell(1.0);
  HostedEditor* hosted = nullptr;
  const Faceplate& faceplate = editor.faceplate->faceplate;
  WindowOptions options{"editor-probe", faceplate.design_width, faceplate.design_height, zoom, false, false};
  // The view made by open_hosted_editor is remembered as `hosted` for the Recorder.
  auto window = EditorWindow::open(shell, {}, options, [&](const ViewContext& context) {
    auto made = open_hosted_editor(editor.state, context);
    if (made) hosted = static_cast<HostedEditor*>(made->get());
    return made;
  });
  if (!window) return std::unexpected(window.error());
  // The headless window the EditorWindow just opened, whose clock and presents the run uses.
  auto screen = shell.last_window();
  EditorRunResult result;
  Recorder recorder(editor, *hosted, *screen);
  const auto fail = [](const Step& s, std::string_view why) {
    return std::unexpected("at " + number(s.time_ms) + " ms, " + s.command + ": " + std::string(why));
  };
  TelemetryWriter& telemetry = editor.link->audio().telemetry();
  for (const Step& step : steps) {
    // One look per window tick, so every status change shows at the tick that made it.
    while (screen->now_ms() + TICK_MS < step.time_ms) {
      screen->advance(TICK_MS);
      recorder.collect(screen->now_ms(), result.trace);
    }
    screen->advance_to(step.time_ms);
    recorder.collect(step.time_ms, result.trace);
    const auto& a = step.args;
    // arg(i) is nullopt when the argument is missing or does not parse as a number.
    const auto arg = [&](std::size_t i) { return i < a.size() ? parse_double(a[i]) : std::nullopt; };
    const std::string& c = step.command;
    if (c == "move") {
      if (!arg(0) || !arg(1)) return fail(step, "X Y");
      screen->feed(shell::PointerMoved{{*arg(0), *arg(1)}, {}});
    } else if (c == "press" || c == "release") {
      const auto button = button_named(a);
      if (!button) return fail(step, "left, right or middle");
      if (c == "press") screen->feed(shell::ButtonPressed{*button, 0, {}});
      else screen->feed(shell::ButtonReleased{*button, 0, {}});
    } else if (c == "wheel") {
      if (!arg(0) || !arg(1)) return fail(step, "DX DY");
      screen->feed(shell::WheelScrolled{static_cast<float>(*arg(0)), static_cast<float>(*arg(1)), false, {}});
    } else if (c == "leave") {
      screen->feed(shell::PointerLeft{});
    } else if (c == "key") {
      if (a.empty()) return fail(step, "NAME [up]");
      // The key is pressed unless the second argument is exactly "up".
      screen->feed(shell::KeyChanged{a[0], !(a.size() == 2 && a[1] == "up"), {}});
    } else if (c == "drop") {
      if (!arg(0) || !arg(1)) return fail(step, "X Y PATH...");
      // Every argument after X and Y is a dropped path.
      screen->feed(shell::Dropped{{*arg(0), *arg(1)}, {}, std::vector<std::string>(a.begin() + 2, a.end())});
    } else if (c == "host") {
      // The host value reaches the audio side, and the engine too when there is one.
      if (!arg(0) || !arg(1) || *arg(0) < 0) return fail(step, "PARAM VALUE");
      editor.link->audio().set_host_value(static_cast<std::uint32_t>(*arg(0)), static_cast<float>(*arg(1)));
      if (editor.engine) editor.engine->apply_param(static_cast<std::uint32_t>(*arg(0)), static_cast<float>(*arg(1)));
    } else if (c == "note" || c == "off") {
      if (!editor.engine) return fail(step, "this editor has no engine to play");
      // Keys run 0 to 127; velocity defaults to 1.0.
      if (!arg(0) || *arg(0) < 0 || *arg(0) > 127) return fail(step, "KEY (0 to 127) [VELOCITY]");
      const auto key = static_cast<std::uint8_t>(*arg(0));
      editor.engine->handle_event(c == "off" ? EngineEvent::note_off(0, key)
                                             : EngineEvent::note_on(0, key, static_cast<float>(arg(1).value_or(1.0))));
    } else if (c == "pair") {
      if (!arg(0) || !arg(1) || !arg(2) || *arg(0) < 0) return fail(step, "K A B");
      telemetry.max_peak_pair(static_cast<std::uint32_t>(*arg(0)), static_cast<float>(*arg(1)),
                              static_cast<float>(*arg(2)));
    } else if (c == "meter-word") {
      if (!arg(0) || !arg(1) || *arg(0) < 0) return fail(step, "SLOT V");
      telemetry.write_meter(static_cast<std::uint32_t>(*arg(0)), static_cast<float>(*arg(1)));
    } else if (c == "scope") {
      // Periods under 2 samples are refused; period 4 writes 0, 0.8, 0, -0.8 and repeats.
      if (!arg(0) || !(*arg(0) >= 2)) return fail(step, "PERIOD (samples, at least 2)");
      std::vector<float> wave(SCOPE_LEN);
      for (std::size_t i = 0; i < wave.size(); ++i)
        wave[i] = 0.8f * static_cast<float>(std::sin(2.0 * std::numbers::pi * static_cast<double>(i) / *arg(0)));
      telemetry.write_scope(wave);
    } else if (c == "undo" || c == "redo" || c == "save-keys" || c == "restore-keys") {
      // Fails the step when the editor state cannot be borrowed now.
      auto state = editor.state->try_borrow();
      if (!state) return fail(step, "the editor is busy");
      if (c == "undo") (*state)->undo();
      else if (c == "redo") (*state)->redo();
      else if (c == "save-keys") {
        std::vector<std::string> keys;
        for (const auto& [key, value] : (*state)->save_state_keys()) keys.push_back(key + "=" + value);
        result.trace.push_back(number(step.time_ms) + " keys: " + join(keys, "; "));
      } else {
        std::vector<EditorKey> keys;
        for (const std::string& word : a) {
          // Splits at the first '=': "a=b=c" restores key "a" with value "b=c"; a word without '='
          // fails the step before anything is restored.
          const std::size_t eq = word.find('=');
          if (eq == std::string::npos) return fail(step, "KEY=VALUE...");
          keys.emplace_back(word.substr(0, eq), word.substr(eq + 1));
        }
        (*state)->restore_state_keys(keys);
      }
    } else if (c == "zoom") {
      if (!arg(0)) return fail(step, "Z");
      window->set_zoom(static_cast<float>(*arg(0)));
    } else if (c == "snapshot") {
      if (a.empty()) return fail(step, "NAME");
      // Two frame intervals pass before the capture; a window with nothing presented yet fails the
      // step.
      screen->advance(headless::HeadlessWindow::FRAME_INTERVAL_MS * 2);
      auto shot = screen->capture();
      if (!shot) return fail(step, "nothing presented yet");
      result.snapshots.emplace_back(a[0], std::move(*shot));
    } else {
      return fail(step, "no such command");
    }
    // One more millisecond passes so the step's effects are collected, stamped with the step's own
    // time.
    screen->advance(1.0);
    recorder.collect(step.time_ms, result.trace);
  }
  // Six trailing ticks, 96 ms, record what the last step brings about after it.
  for (int i = 0; i < 6; ++i) {
    screen->advance(TICK_MS);
    recorder.collect(screen->now_ms(), result.trace);
  }
  return result;
}

}  // namespace mosswork::probe
