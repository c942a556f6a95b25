/*
 * Builds a three-parameter editor for tests and drives it the way a window would. A test adds
 * controls with their bindings, then calls build, then open. Every input or tick helper advances
 * the rig's own clock before passing it on, so successive events carry later times. host_lines
 * first syncs the link's audio side into the recorded host, then drains what the host saw.
 */
#pragma once

// A small editor for tests: a param table, a faceplate built in the test, the real
// bridge with its audio side's link, and the host's side recorded as text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork-bridge/link.h"
#include "mosswork/bindings/testing/controls.h"
#include "mosswork/editor/editor_view.h"

namespace mosswork::testing {

struct HostRecord final : EditSink {
  std::vector<std::string> lines;
  void param_value(std::uint32_t id, float value) noexcept override {
    lines.push_back("value " + std::to_string(id) + " " + std::to_string(value));
  }
  void gesture_begin(std::uint32_t id) noexcept override { lines.push_back("begin " + std::to_string(id)); }
  void gesture_end(std::uint32_t id) noexcept override { lines.push_back("end " + std::to_string(id)); }
};

struct EditorRig {
  std::vector<ParamSpec> table;
  Faceplate faceplate;
  Bindings bindings;
  std::optional<EditorState> state;
  std::optional<Link> link;
  std::unique_ptr<EditorView> view;
  // The services a window would offer; a test fills in those it scripts.
  std::shared_ptr<WindowServices> services = std::make_shared<WindowServices>();
  HostRecord host;
  double now = 0.0;

  EditorRig() {
    table.resize(3);
    table[0].name = "Cutoff";
    table[0].decimals = 2;
    table[1].name = "Drive";
    table[2].kind = ParamKind::toggle;
    table[2].name = "Sync";
    // Each id equals its table position: 0 Cutoff, 1 Drive, 2 Sync.
    for (std::uint32_t i = 0; i < table.size(); ++i) table[i].id = i;
    faceplate.design_width = 400;
    faceplate.design_height = 300;
    // One page group, "main", with three skin frames over the strip from y 200 to 300 of the 400 x
    // 300 design.
    faceplate.page_groups.push_back({"main", std::vector<SkinFrame>(3), {0, 200, 400, 100}});
  }
  ControlId add(Control c, std::unique_ptr<Binding> b) {
    // Control ids follow insertion order and match the bindings' positions. Controls can only be
    // added before build, which moves the bindings into the editor state.
    c.id = static_cast<ControlId>(faceplate.controls.size());
    faceplate.controls.push_back(std::move(c));
    bindings.push_back(std::move(b));
    return faceplate.controls.back().id;
  }
  std::expected<void, std::string> build() {
    // The GUI end goes into the editor state and the audio end into the link used by host_lines
    // and the tests.
    BridgeEndpoints ends = new_bridge(Model::default_values(table), table.size(), 1024, 0);
    auto built = EditorState::build(table, faceplate, std::move(bindings), std::move(ends.gui));
    if (!built) return std::unexpected(built.error());
    state.emplace(std::move(*built));
    // The shared services are offered once, so a test can later fill in fields such as preset_io
    // and the editor sees them through the same pointer.
    state->offer_window_services(services);
    link.emplace(new_link(std::move(ends.audio)));
    return {};
  }
  std::expected<void, std::string> open(SeedClock seed_clock = wall_clock_ms) {
    auto made = EditorView::open(*state, nullptr, std::move(seed_clock));
    if (!made) return std::unexpected(made.error());
    view = std::move(*made);
    return {};
  }
  // What the host saw since the last call.
  std::vector<std::string> host_lines() {
    sync_link_inactive(*link, table, host);
    return std::exchange(host.lines, {});
  }
  // The clock moves first, so with the default dt consecutive inputs arrive 10 ms apart.
  void input(InputEvent e, double dt = 10.0) { view->on_input(*state, e, now += dt); }
  void move(float x, float y) { input(input::PointerMove{{}, {x, y}}); }
  void press(float x, float y, MouseButtonKind b = MouseButtonKind::left) {
    input(input::Press{{}, {x, y}, {b, 0}});
  }
  void release(float x, float y) { input(input::Release{{}, {x, y}, {}}); }
  void key(KeyCode code) { input(input::Key{code, {}, true}); }
  // A tick also advances the same clock, by 16 ms unless told otherwise.
  void tick(double dt = 16.0) { view->tick(*state, now += dt); }
};

}  // namespace mosswork::testing
