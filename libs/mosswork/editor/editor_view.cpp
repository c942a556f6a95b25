/*
 * Runs an editor window on the main thread: open builds its widgets and backdrop, and on_input
 * turns each raw input into control events that dispatch hands to the bindings. The pointer
 * position is written to the shared EditorState first, and then dropped preset files and any open
 * overlay get a chance to take the input before the pointer state machine sees it. After the
 * bindings run, dispatch passes the model's queued commands to run_command, which opens overlays
 * or calls the product's command hooks and reports a missing hook in the status line. A refresh
 * follows only when something other than plain pointer movement happened, which keeps drag moves
 * cheap.
 */
#include "mosswork/editor/editor_view.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "mosswork/bindings/control_names.h"
#include "mosswork/presets/names.h"

namespace mosswork {
namespace {

// Says in the status line that a command's target is not part of this build yet.
void unavailable(EditorState& state, std::string_view what) {
  state.set_status(std::string(what) + " isn't available in this build");
}

bool is_pointer_move(const ControlEvent& e) { return std::holds_alternative<control_event::PointerMove>(e.kind); }

}  // namespace

std::expected<std::unique_ptr<EditorView>, std::string> EditorView::open(EditorState& state,
                                                                         std::unique_ptr<Backdrop> backdrop,
                                                                         SeedClock seed_clock) {
  // A widget build error, such as a canvas with no widget, is passed up unchanged and no view is
  // made.
  auto widgets = build_widgets(state);
  if (!widgets) return std::unexpected(widgets.error());
  // A missing backdrop or seed clock falls back to the faceplate's backdrop image and the wall
  // clock, so callers may pass neither.
  if (!backdrop) backdrop = std::make_unique<ImageBackdrop>(state.faceplate().backdrop);
  if (!seed_clock) seed_clock = wall_clock_ms;
  std::unique_ptr<EditorView> view(
      new EditorView(state, std::move(*widgets), std::move(backdrop), std::move(seed_clock)));
  // Peaks the audio side gathered while no window was open would flash up as if they were new.
  state.drop_stale_live();
  view->sync_pages(state);
  return view;
}

EditorView::EditorView(EditorState& state, EditorWidgets widgets, std::unique_ptr<Backdrop> backdrop,
                       SeedClock seed_clock)
    : seed_clock_(std::move(seed_clock)),
      compositor_(state.faceplate(), std::move(widgets.widgets)),
      backdrop_(std::move(backdrop)),
      live_(std::move(widgets.live)),
      displays_(state.faceplate().controls.size()),
      theme_(state.theme),
      // Edits made while no window was open are not replayed: the first frame paints all.
      log_cursor_(state.open_view_cursor()) {}

EditorView::~EditorView() = default;

void EditorView::on_input(EditorState& state, const InputEvent& input, double time_ms) {
  roles_.expect_main("EditorView::on_input");
  fresh_ = false;
  // The view and state.now_ms get the same time before anything runs, so the bindings that handle
  // the resulting events read this input's time.
  now_ = state.now_ms = time_ms;
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        // Only press, release and pointer-move events carry a position. PointerLeft clears
        // pointer_inside, which makes cursor_at show the arrow while an overlay is open.
        if constexpr (std::is_same_v<E, input::Press> || std::is_same_v<E, input::Release> ||
                      std::is_same_v<E, input::PointerMove>) {
          state.pointer_inside = true;
          state.pointer = e.position;
        } else if constexpr (std::is_same_v<E, input::PointerLeft>) {
          state.pointer_inside = false;
        }
      },
      input);
  // A drop with at least one preset file is consumed here even when import is unavailable. A drop
  // with none goes on to the overlays and the pointer machine.
  if (const auto* files = std::get_if<input::FilesDropped>(&input)) {
    if (offer_dropped_files(state, *files)) return refresh(state);
  }
  // While an overlay is open, the faceplate gets no input at all, and every such input forces a
  // refresh.
  if (!overlays_.empty()) {
    route_to_overlay(state, input);
    return refresh(state);
  }
  // Release and Key are left out, so letting go of a button or typing leaves a shown tooltip in
  // place.
  if (!std::holds_alternative<input::Release>(input) && !std::holds_alternative<input::Key>(input)) {
    // Any pointer movement, press, wheel or focus loss hides the hover tooltip.
    if (std::exchange(hover_request_, std::nullopt)) needs_refresh_ = true;
  }
  // input_ appends control events to queue_, and dispatch drains the queue straight away, so all
  // events from one input are handled together.
  input_.feed(state.faceplate().controls, input, time_ms, queue_);
  dispatch(state);
}

bool EditorView::offer_dropped_files(EditorState& state, const input::FilesDropped& files) {
  // Our own reference: an import may replace the installed preset I/O.
  const std::shared_ptr<PresetIo> io = state.preset_io();
  bool matched = false;
  // Paths that are not preset files are skipped silently. Each preset path is either read through
  // the held io or sets the "not available" status.
  for (const std::string& path : files.paths) {
    if (!is_preset_file(path)) continue;
    matched = true;
    if (!io) {
      unavailable(state, "Preset import");
      continue;
    }
    take_file_answer(state, io->read_dropped(path));
  }
  return matched;
}

void EditorView::dispatch(EditorState& state) {
  // This part of the refresh decision is made before the queue is drained. A batch of pointer
  // moves only, as in a knob drag, skips the refresh unless the model log grew or a command
  // arrived, and both of those are checked after the bindings run.
  bool refresh_after = needs_refresh_ || std::any_of(queue_.begin(), queue_.end(), [](const ControlEvent& e) {
                         return !is_pointer_move(e);
                       });
  const LogCursor log_before = state.model().log_end();
  // queue_ is left empty before any binding runs.
  std::vector<ControlEvent> events = std::exchange(queue_, {});
  for (const ControlEvent& e : events) {
    // Hover and drag requests are updated for every event, including events whose control has no
    // binding and is skipped just below.
    if (std::holds_alternative<control_event::Press>(e.kind) ||
        std::holds_alternative<control_event::HoverLeave>(e.kind)) {
      hover_request_.reset();
    } else if (std::holds_alternative<control_event::DragStart>(e.kind)) {
      drag_request_ = e.control;
    } else if (std::holds_alternative<control_event::DragEnd>(e.kind)) {
      drag_request_.reset();
    } else if (std::holds_alternative<control_event::HoverDelayElapsed>(e.kind)) {
      hover_request_ = e.control;
    }
    // Events for controls past the binding list are dropped. The state is flushed after each
    // handled event, not once for the whole batch.
    if (e.control >= state.bindings().size()) continue;
    state.binding(e.control).handle_input(e.kind, state.model().handle(Origin::gui));
    state.flush();
  }
  // Commands queued while these run wait for the next dispatch.
  const std::vector<EditorEvent> commands = state.model().take_commands();
  if (!commands.empty() || state.model().log_end() != log_before) refresh_after = true;
  for (const EditorEvent& command : commands) run_command(state, command);
  if (refresh_after) refresh(state);
}

void EditorView::run_command(EditorState& state, const EditorEvent& command) {
  CommandTargets& hooks = state.targets;
  // For the hook-based commands, an unset hook only sets a status message. A hook that returns
  // nothing opens no overlay and sets no status.
  switch (static_cast<EditorCommand>(command.code)) {
    case EditorCommand::dropdown:
      if (!hooks.open_dropdown) return unavailable(state, "The dropdown list");
      if (auto list = hooks.open_dropdown(state, command.arg, command.param, scale()))
        show_overlay(state, std::move(list));
      return;
    case EditorCommand::browse:
      if (!hooks.open_browser) return unavailable(state, "The preset browser");
      if (auto browser = hooks.open_browser(state, command.arg, state.dialog_frame()))
        show_overlay(state, std::move(browser));
      return;
    case EditorCommand::panel:
      // An unknown panel id does nothing at all, not even a status message.
      if (const PanelFactory* factory = state.panel_factory(command.arg)) {
        if (auto panel = (*factory)(state, command.arg)) show_overlay(state, std::move(panel));
      }
      return;
    case EditorCommand::tab: {
      const auto& controls = state.faceplate().controls;
      // An out-of-range argument, or a control that is not a tab, is ignored.
      if (command.arg >= controls.size()) return;
      const Control& tab = controls[command.arg];
      if (tab.kind.code != ControlKindCode::tab) return;
      // A tab naming a page its group lacks is a faceplate fault; a click must not stop the host.
      if (auto group = find_page_group(state.faceplate(), tab.kind.group)) state.select_page(*group, tab.kind.position);
      return;
    }
    case EditorCommand::step_preset:
      if (!hooks.step) return unavailable(state, "Preset stepping");
      return hooks.step(state, command.flag != 0);
    case EditorCommand::save:
      if (!hooks.save) return unavailable(state, "Saving presets");
      // When quick save answers not_applicable, the view re-enters run_command with a save_as
      // event, so an unset save_as hook then reports its own status.
      if (const auto saved = hooks.save(state); !saved) {
        state.set_status(saved.error());
      } else if (*saved == QuickSave::not_applicable) {
        run_command(state, EditorEvent{static_cast<std::uint8_t>(EditorCommand::save_as)});
      }
      return;
    case EditorCommand::save_as: {
      if (!hooks.save_as) return unavailable(state, "Save As");
      if (auto dialog = hooks.save_as(state, {state.dialog_frame()})) show_overlay(state, std::move(dialog));
      return;
    }
    case EditorCommand::init:
      if (!hooks.init) return unavailable(state, "Init");
      return hooks.init(state);
    case EditorCommand::random:
      if (!hooks.random) return unavailable(state, "The random patch");
      return hooks.random(state);
    case EditorCommand::match_gain:
      return state.match_gain_to_meter(command.extra, command.param, command.value);
  }
}

void EditorView::cancel_pointer(EditorState& state) {
  roles_.expect_main("EditorView::cancel_pointer");
  fresh_ = false;
  // input_ queues whatever events the cancelled pointer interaction produces, and they are
  // dispatched just as on_input would dispatch them.
  input_.cancel(queue_);
  dispatch(state);
}

CursorKind EditorView::cursor_at(const EditorState& state) const {
  // With an overlay open, the top overlay alone decides. The arrow shows when the overlay can't be
  // borrowed, when the pointer is outside the window, or when the pointer is outside the overlay's
  // rect, whose right and bottom edges are exclusive. For example, a rect with x=100 and width=50
  // gives the overlay's cursor for x from 100 up to but not including 150.
  if (!overlays_.empty()) {
    auto top = overlays_.back()->try_borrow();
    if (!top || !state.pointer_inside) return CursorKind::arrow;
    const DesignRect r = (**top)->rect();
    const DesignPoint p = state.pointer;
    if (p.x < r.x || p.y < r.y || p.x >= r.x + r.width || p.y >= r.y + r.height) return CursorKind::arrow;
    return (**top)->cursor_at(p.x, p.y);
  }
  // A pressed control keeps its cursor during a drag even after the pointer leaves it; with
  // nothing pressed, the hovered control is used.
  const std::optional<ControlId> control = input_.pressed() ? input_.pressed() : input_.hovered();
  if (!control || *control >= state.bindings().size()) return CursorKind::arrow;
  const std::uint8_t asked = state.bindings()[*control]->cursor();
  // Binding cursor codes up to CursorKind::text are used directly as CursorKind values. Any larger
  // code falls back to the default cursor for the control's kind.
  if (asked <= static_cast<std::uint8_t>(CursorKind::text)) return static_cast<CursorKind>(asked);
  return default_cursor(state.faceplate().controls[*control].kind.code);
}

bool EditorView::overlay_accepts_key() const {
  if (overlays_.empty()) return false;
  // Only the top overlay is asked, and the answer is false when it can't be borrowed.
  auto top = overlays_.back()->try_borrow();
  return top && (**top)->accepts_key();
}

}  // namespace mosswork
