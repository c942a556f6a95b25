/*
 * Plays a parsed script against a faceplate in an editor window on a headless shell, then saves
 * what was recorded. run_script opens the window with a ProbeView. For each step it moves the
 * window's clock to the step's time, then turns the command into a shell event, a direct view call
 * or a window setting; snapshot steps capture what has been presented. After the last step it
 * collects the view's event transcript and damage log. write_result stores each snapshot as a PNG
 * and the two logs as text files.
 */
#include "probe_run.h"

#include <fstream>

#include "mosswork-host-native/editor_window.h"
#include "mosswork-host-native/headless/headless_shell.h"
#include "probe_view.h"
#include "raster/png.h"
#include "text_lines.h"

namespace mosswork::probe {

namespace {

// An unknown button name gives nullopt, which run_script reports as a failed step.
std::optional<ShellButton> button_named(std::string_view name) {
  if (name == "left") return ShellButton::left;
  if (name == "right") return ShellButton::right;
  if (name == "middle") return ShellButton::middle;
  if (name == "back") return ShellButton::back;
  if (name == "forward") return ShellButton::forward;
  return std::nullopt;
}

// "ctrl+shift+a" gives the modifiers and "a".
std::pair<ShellModifiers, std::string> key_chord(std::string_view text) {
  ShellModifiers m;
  // Peels known modifier prefixes off the front. A plus as the last character ends the loop, so
  // "ctrl++" gives control and the key "+". An unknown prefix also ends it, so "meta+a" gives no
  // modifiers and the key "meta+a".
  for (;;) {
    const std::size_t plus = text.find('+');
    if (plus == std::string_view::npos || plus + 1 == text.size()) break;
    const std::string_view prefix = text.substr(0, plus);
    if (prefix == "shift") m.shift = true;
    else if (prefix == "ctrl") m.control = true;
    else if (prefix == "alt") m.alt = true;
    else if (prefix == "altgr") m.alt_graph = true;
    else break;
    text.remove_prefix(plus + 1);
  }
  return {m, std::string(text)};
}

}  // namespace

std::expected<RunResult, std::string> run_script(const ProbeFaceplate& faceplate, const std::vector<Step>& steps,
                                                 const RunOptions& options) {
  headless::HeadlessShell shell(options.system_scale);
  // Set by the factory below when the window makes its view; the value and meter steps and the
  // final log reads go through this pointer.
  ProbeView* view = nullptr;
  WindowOptions window_options{"gui-probe", faceplate.faceplate.design_width, faceplate.faceplate.design_height,
                               options.zoom, false, false};
  auto window = EditorWindow::open(shell, {}, window_options, [&](const ViewContext&) {
    auto made = std::make_unique<ProbeView>(faceplate);
    view = made.get();
    return std::expected<std::unique_ptr<HostedView>, std::string>(std::move(made));
  });
  if (!window) return std::unexpected(window.error());
  // The headless window that every step drives and captures.
  auto screen = shell.last_window();
  RunResult result;
  // Failure messages read, for example, "at 250 ms, move: X Y".
  const auto fail = [](const Step& s, std::string_view why) {
    return std::unexpected("at " + std::to_string(s.time_ms) + " ms, " + s.command + ": " + std::string(why));
  };
  double pointer_x = 0, pointer_y = 0;
  for (const Step& step : steps) {
    // Moving the clock before applying the command makes each command act at its scripted time.
    screen->advance_to(step.time_ms);
    const auto& a = step.args;
    // The indexes used below rely on the argument counts that parse_script checks.
    const auto number = [&](std::size_t i) { return parse_double(a[i]); };
    if (step.command == "move") {
      if (!number(0) || !number(1)) return fail(step, "X Y");
      pointer_x = *number(0), pointer_y = *number(1);
      screen->feed(shell::PointerMoved{{pointer_x, pointer_y}, {}});
    } else if (step.command == "press" || step.command == "release") {
      // press and release with no argument use the left button.
      const auto button = button_named(a.empty() ? "left" : a[0]);
      if (!button) return fail(step, "no such button");
      if (step.command == "press")
        screen->feed(shell::ButtonPressed{*button, 0, {}});
      else
        screen->feed(shell::ButtonReleased{*button, 0, {}});
    } else if (step.command == "wheel") {
      if (!number(0) || !number(1)) return fail(step, "DX DY");
      // The delta counts as pixels only when a third argument reads exactly "pixels".
      screen->feed(shell::WheelScrolled{static_cast<float>(*number(0)), static_cast<float>(*number(1)),
                                        a.size() == 3 && a[2] == "pixels", {}});
    } else if (step.command == "key") {
      auto [mods, name] = key_chord(a[0]);
      // A key is pressed unless a second argument reads "up".
      screen->feed(shell::KeyChanged{name, !(a.size() == 2 && a[1] == "up"), mods});
    } else if (step.command == "leave") {
      screen->feed(shell::PointerLeft{});
    } else if (step.command == "focus-lost") {
      screen->feed(shell::Unfocused{});
    } else if (step.command == "drop") {
      if (!number(0) || !number(1)) return fail(step, "X Y PATH...");
      // Every argument after X and Y is a dropped path.
      screen->feed(shell::Dropped{{*number(0), *number(1)}, {}, std::vector<std::string>(a.begin() + 2, a.end())});
    } else if (step.command == "value") {
      // Fails if V is not a number or no control has that name; on success the window is given a
      // host tick.
      if (!number(1) || !view->set_value(a[0], static_cast<float>(*number(1)))) return fail(step, "CONTROL V");
      window->host_tick();
    } else if (step.command == "meter") {
      // Only stores the two peaks; ProbeView::tick passes them to the meter.
      if (!number(1) || !number(2) || !view->feed_meter(a[0], static_cast<float>(*number(1)), static_cast<float>(*number(2))))
        return fail(step, "METER P0 P1");
    } else if (step.command == "zoom") {
      if (!number(0)) return fail(step, "Z");
      window->set_zoom(static_cast<float>(*number(0)));
    } else if (step.command == "scale") {
      if (!number(0)) return fail(step, "S");
      // The error from the window's scale change becomes the step's failure message.
      if (auto r = screen->set_scale(*number(0)); !r) return fail(step, r.error());
    } else if (step.command == "label") {
      window->set_corner_label(a[0]);
    } else if (step.command == "snapshot") {
      // Let the frame pump present everything pending first.
      screen->advance(headless::HeadlessWindow::FRAME_INTERVAL_MS * 2);
      auto shot = screen->capture();
      // capture gives nothing until a frame has been presented.
      if (!shot) return fail(step, "nothing presented yet");
      result.snapshots.emplace_back(a[0], std::move(*shot));
    }
  }
  // Runs the clock 100 ms past the last step before the logs are read.
  screen->advance(100);
  result.transcript = view->transcript();
  result.damage = view->damage_log();
  return result;
}

std::expected<void, std::string> write_result(const RunResult& result, const std::filesystem::path& folder) {
  std::error_code error;
  // Creates the folder and any missing parents.
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("cannot make " + folder.string() + ": " + error.message());
  for (const auto& [name, pixmap] : result.snapshots) {
    // Rejects names that are empty, start with a dot or contain a slash, backslash or colon, so
    // each snapshot is written directly into the folder as NAME.png.
    if (name.find_first_of("/\\:") != std::string::npos || name.empty() || name.starts_with('.'))
      return std::unexpected("a snapshot name is a plain file name: " + name);
    auto png = raster::encode_png(pixmap.as_ref());
    if (!png) return std::unexpected(png.error());
    std::ofstream out(folder / (name + ".png"), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    // Checking the stream after writing catches both a failed open and a failed write.
    if (!out) return std::unexpected("cannot write " + name + ".png");
  }
  const auto write_lines = [&](const char* file, const std::vector<std::string>& lines) -> std::expected<void, std::string> {
    std::ofstream out(folder / file);
    for (const auto& l : lines) out << l << '\n';
    if (!out) return std::unexpected(std::string("cannot write ") + file);
    return {};
  };
  // events.txt is written before damage.txt, and the first failure stops the writing.
  if (auto r = write_lines("events.txt", result.transcript); !r) return r;
  return write_lines("damage.txt", result.damage);
}

}  // namespace mosswork::probe
