#pragma once

// The state of one open editor window over an EditorState that outlives it: the
// compositor with one widget per control, the display states, the pointer state
// machine, the overlay stack, the tooltip choice and the clock. The window layer
// builds it when the host opens the editor, drives it with input, ticks, scale
// changes and paints, and drops it on close. Every call borrows the editor state
// for its duration. UI thread only.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork-core/compositor.h"
#include "mosswork-core/input_state.h"
#include "mosswork-host-native/preset_io.h"
#include "mosswork-host-native/ui_clock.h"
#include "mosswork/editor/build_widgets.h"
#include "mosswork/editor/overlay.h"
#include "mosswork/editor_state.h"
#include "support/thread_roles.h"

namespace mosswork {

using OverlayCell = SharedCell<std::unique_ptr<Overlay>>;

// The tooltip of a control: its binding's own, a preset control's preset comment, or the
// first parameter's name, two spaces and its value text.
std::optional<std::string> tooltip_text(const EditorState& state, ControlId control);

// The time, in milliseconds, that a view's first tick mixes into the editor's random
// state. It must differ between sessions (the UI clock restarts with the module, so its
// first ticks land on a handful of values): wall time by default.
using SeedClock = std::function<double()>;

class EditorView {
 public:
  // Builds the widgets and the compositor; fails with the widget build's message.
  static std::expected<std::unique_ptr<EditorView>, std::string> open(EditorState& state,
                                                                      std::unique_ptr<Backdrop> backdrop,
                                                                      SeedClock seed_clock = wall_clock_ms);
  ~EditorView();

  // --- driven by the window ---
  void on_input(EditorState& state, const InputEvent& input, double time_ms);
  void tick(EditorState& state, double now_ms);
  // False when the compositor refuses the scale and keeps its own.
  bool set_scale(float scale);
  // Refreshes when stale, renders the damage, answers the device rectangles drawn.
  std::vector<PixelRect> paint(EditorState& state, raster::PixmapMut target);
  CursorKind cursor_at(const EditorState& state) const;
  void cancel_pointer(EditorState& state);
  bool overlay_accepts_key() const;
  void set_corner_label(std::string text) { compositor_.set_corner_label(std::move(text)); }

  // --- the control events and the commands bindings queued ---
  void dispatch(EditorState& state);
  void refresh(EditorState& state);

  // --- overlays ---
  void show_overlay(EditorState& state, std::unique_ptr<Overlay> overlay);
  void push_overlay(std::unique_ptr<Overlay> overlay);
  void pop_overlay();
  void apply_response(const DesignRect& before, Response response);
  std::size_t overlay_count() const { return overlays_.size(); }
  const std::vector<OverlayCell>& overlays() const { return overlays_; }

  // --- what the view shows ---
  const Compositor& compositor() const { return compositor_; }
  Compositor& compositor() { return compositor_; }
  const InputState& input() const { return input_; }
  const std::optional<std::string>& tooltip() const { return tooltip_text_; }
  std::optional<ControlId> tooltip_control() const { return tooltip_control_; }
  const std::optional<std::string>& shown_status() const { return status_copy_; }
  std::span<const DisplayState> display_states() const { return displays_; }
  float scale() const { return compositor_.scale(); }
  bool fresh() const { return fresh_; }

  // The status line lasts this long from the refresh that first saw it.
  static constexpr double STATUS_MS = 1500.0;

 private:
  EditorView(EditorState& state, EditorWidgets widgets, std::unique_ptr<Backdrop> backdrop, SeedClock seed_clock);
  void route_to_overlay(EditorState& state, const InputEvent& input);
  bool offer_dropped_files(EditorState& state, const input::FilesDropped& files);
  void run_command(EditorState& state, const EditorEvent& command);
  // Acts on every answer the preset file dialogs have ready.
  void take_file_answers(EditorState& state);
  // An imported or dropped file's text goes to the import; the rest to the status line.
  void take_file_answer(EditorState& state, PresetIoEvent answer);
  void sync_pages(EditorState& state);
  void update_tooltip(EditorState& state, bool values_changed);
  void drop_tooltip();
  void damage_design(const DesignRect& rect);
  // Repaints a control that shows now; one on a hidden page waits for its page.
  void invalidate_if_shown(const EditorState& state, ControlId id);
  bool stale(const EditorState& state) const;

  ThreadRoles roles_;  // the window's thread: every entry point checks it in sanitizer builds
  SeedClock seed_clock_;
  Compositor compositor_;
  std::unique_ptr<Backdrop> backdrop_;
  std::vector<std::pair<ControlId, LiveWidgetCell>> live_;
  std::vector<DisplayState> displays_;
  InputState input_{400.0, 500.0, 3.0f};
  std::vector<ControlEvent> queue_;
  std::vector<OverlayCell> overlays_;
  Theme theme_;
  std::shared_ptr<LogCursor> log_cursor_;  // this view's read position in the model log
  std::optional<std::string> status_copy_;
  double status_deadline_ = 0.0;
  std::optional<ControlId> hovered_, pressed_, focused_;
  std::optional<std::string> tooltip_text_;
  std::optional<ControlId> tooltip_control_;
  float tooltip_scale_ = 0.0f;
  std::optional<ControlId> hover_request_;
  std::optional<ControlId> drag_request_;
  double now_ = 0.0;
  bool first_tick_ = true;
  bool fresh_ = false;
  bool needs_refresh_ = false;
};

}  // namespace mosswork
