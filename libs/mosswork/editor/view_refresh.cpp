// What an editor view repaints and when: refresh compares the editor state with what
// the view last showed and damages only what changed; paint asks the bindings of the
// controls to be painted for their display states; tick runs the clock.

#include <bit>
#include <cstring>

#include "mosswork/editor/editor_view.h"
#include "mosswork/widgets/theme.h"
#include "mosswork/widgets/tooltip.h"
#include "support/quoted.h"

namespace mosswork {

// Falls back in order: the binding's own tooltip, then a preset control's status comment, then the
// first parameter's name, two spaces and its formatted value. An unknown id or a binding without
// parameters gives no tooltip.
std::optional<std::string> tooltip_text(const EditorState& state, ControlId control) {
  if (control >= state.bindings().size()) return std::nullopt;
  const Binding& binding = *state.bindings()[control];
  if (auto own = binding.tooltip(state.model())) return own;
  if (state.faceplate().controls[control].kind.code == ControlKindCode::preset) return state.preset_status().comment;
  const auto params = binding.params();
  if (params.empty()) return std::nullopt;
  const ParamSpec& spec = state.model().table()[params[0]];
  return spec.name + "  " + spec.format_value(state.model().value(params[0]));
}

void EditorView::refresh(EditorState& state) {
  // The deadline restarts only when the status changes, so setting the same status again does not
  // extend its display.
  if (!state.status()) {
    status_copy_.reset();
  } else if (status_copy_ != state.status()) {
    status_copy_ = state.status();
    status_deadline_ = now_ + STATUS_MS;
  }
  needs_refresh_ = false;
  // Overlays are re-pushed bottom to top, so adapters are rebuilt with the new theme's opacity and
  // the stack order is kept. An overlay that cannot be borrowed here is skipped and leaves the
  // stack.
  if (state.theme != theme_) {
    theme_ = state.theme;
    // Overlay adapters take their opacity from the panel colour as they are made.
    std::vector<OverlayCell> cells = std::exchange(overlays_, {});
    while (compositor_.overlay_count() > 0) compositor_.pop_overlay();
    for (OverlayCell& cell : cells) {
      auto overlay = cell->try_borrow();
      if (!overlay) continue;
      std::unique_ptr<Overlay> moved = std::move(**overlay);
      // The borrow must end before push_overlay wraps the overlay in a fresh cell.
      overlay.reset();
      push_overlay(std::move(moved));
    }
    // Colours may have changed everywhere, so everything is damaged.
    compositor_.damage_all();
  }
  bool values_changed = false;
  // Each logged event repaints the visible controls bound to its parameter. Any event at all marks
  // values as changed, so the tooltip text is recomputed.
  const EventRuns events = state.model().events_since(*log_cursor_);
  for (std::size_t i = 0; i < events.size(); ++i) {
    for (const ControlId id : state.controls_of(events[i].index)) invalidate_if_shown(state, id);
    values_changed = true;
  }
  state.trim_log();
  if (state.take_pages_changed()) sync_pages(state);
  const std::optional<ControlId> now_hovered = input_.hovered(), now_pressed = input_.pressed(),
                                 now_focused = input_.focused();
  // Both the control that lost a state and the one that gained it are repainted. For example,
  // hover moving from knob to fader invalidates both.
  for (auto [old_id, new_id] : {std::pair{&hovered_, now_hovered}, std::pair{&pressed_, now_pressed},
                                std::pair{&focused_, now_focused}}) {
    if (*old_id == new_id) continue;
    if (*old_id) compositor_.invalidate_control(**old_id);
    if (new_id) compositor_.invalidate_control(*new_id);
    *old_id = new_id;
  }
  // A live widget is repainted only when sync reports a change. If the tooltip sits on that
  // widget, its text is recomputed too.
  for (auto& [id, cell] : live_) {
    auto widget = cell->try_borrow();
    if (!widget || !(**widget)->sync(state)) continue;
    invalidate_if_shown(state, id);
    if (tooltip_control_ == id) values_changed = true;
  }
  for (OverlayCell& cell : overlays_) {
    auto overlay = cell->try_borrow();
    if (!overlay) continue;
    const Redraw redraw = (**overlay)->refresh(state);
    // A whole redraw damages the overlay's full rectangle; otherwise only the rectangles it lists
    // are damaged.
    if (redraw.whole) damage_design((**overlay)->rect());
    for (const DesignRect& r : redraw.rects) damage_design(r);
  }
  update_tooltip(state, values_changed);
  // Set last, because stale() treats a false value as needing refresh.
  fresh_ = true;
}

void EditorView::invalidate_if_shown(const EditorState& state, ControlId id) {
  // A control on a hidden page (a value's twin, a live widget) keeps up but damages
  // nothing: showing its page repaints the page's region with it.
  if (placement_shown(state.faceplate().controls[id].placement, compositor_.pages())) compositor_.invalidate_control(id);
}

// Only groups whose page differs from the compositor's are set, and their tabs repaint to show the
// new selection. Input always receives the full page list.
void EditorView::sync_pages(EditorState& state) {
  const Faceplate& faceplate = state.faceplate();
  const auto pages = state.pages();
  for (std::size_t g = 0; g < pages.size(); ++g) {
    const auto group = static_cast<std::uint16_t>(g);
    if (g < compositor_.pages().size() && compositor_.pages()[g] == pages[g]) continue;
    compositor_.set_page(group, pages[g]);
    for (const Control* tab : tab_controls(faceplate, group)) compositor_.invalidate_control(tab->id);
  }
  input_.set_pages(pages, faceplate.controls);
}

void EditorView::drop_tooltip() {
  tooltip_text_.reset();
  tooltip_control_.reset();
  // Passing null removes the tooltip layer from the compositor.
  compositor_.set_top_overlay(nullptr);
}

// A drag target wins over a hover. A hover counts only while the pointer still hovers that same
// control. With no overlay, the same control and scale, and no value change, the call returns
// early.
void EditorView::update_tooltip(EditorState& state, bool values_changed) {
  if (!overlays_.empty()) {
    if (tooltip_text_) drop_tooltip();
    return;
  }
  std::optional<ControlId> control = drag_request_;
  if (!control && hover_request_ && input_.hovered() == hover_request_) control = hover_request_;
  if (!control) {
    if (tooltip_text_) drop_tooltip();
    return;
  }
  const bool same_place = tooltip_text_ && tooltip_control_ == control && tooltip_scale_ == scale();
  if (same_place && !values_changed) return;
  std::optional<std::string> text = tooltip_text(state, *control);
  // A control with no text removes any tooltip still shown.
  if (!text) return drop_tooltip();
  // Values changed but the text did not, so the existing tooltip layer is kept.
  if (same_place && text == tooltip_text_) return;
  tooltip_text_ = std::move(text);
  tooltip_control_ = control;
  tooltip_scale_ = scale();
  compositor_.set_top_overlay(std::make_unique<Tooltip>(*tooltip_text_, state.faceplate().controls[*control].rect,
                                                        state.design_width(), state.design_height(), scale()));
}

// Any unseen log entry, page change, theme change or status change makes paint refresh first.
bool EditorView::stale(const EditorState& state) const {
  return !fresh_ || state.model().log_end() != *log_cursor_ || state.pages_changed() ||
         state.theme != theme_ || state.status() != status_copy_;
}

// Display states are gathered only for controls the compositor will paint. A tab is selected when
// its group's current page equals its position. The theme scope lasts through the render. The
// return value is the rectangles that render reports.
std::vector<PixelRect> EditorView::paint(EditorState& state, raster::PixmapMut target) {
  roles_.expect_main("EditorView::paint");
  if (stale(state)) refresh(state);
  compositor_.prepare_damage();
  const auto& controls = state.faceplate().controls;
  for (const Control& control : controls) {
    if (!compositor_.needs_paint(control.id)) continue;
    DisplayState d = state.bindings()[control.id]->display(state.model());
    d.hovered = hovered_ == control.id;
    d.pressed = pressed_ == control.id;
    d.focused = focused_ == control.id;
    if (control.kind.code == ControlKindCode::tab) {
      const auto group = find_page_group(state.faceplate(), control.kind.group);
      d.selected = group && *group < state.pages().size() && state.pages()[*group] == control.kind.position;
    }
    displays_[control.id] = d;
  }
  const ThemeScope theme(state.theme);
  return compositor_.render(target, *backdrop_, displays_);
}

void EditorView::tick(EditorState& state, double now_ms) {
  roles_.expect_main("EditorView::tick");
  // Only the first tick mixes the seed clock's bits into the state's seed.
  if (std::exchange(first_tick_, false)) state.seed ^= std::bit_cast<std::uint64_t>(seed_clock_());
  now_ = state.now_ms = now_ms;
  // The steps run in this order: hover timing, queued input, file answers and the top overlay's
  // tick, then host changes and live data. All of these come before refresh, so this tick's
  // refresh damages what they changed.
  input_.poll_hover(now_ms, queue_);
  dispatch(state);
  take_file_answers(state);
  if (!overlays_.empty()) {
    const OverlayCell top = overlays_.back();
    DesignRect before;
    Response answer = response::Ignored{};
    if (auto o = top->try_borrow()) {
      before = (**o)->rect();
      answer = (**o)->tick(state);
    }
    apply_response(before, std::move(answer));
  }
  // status_copy_ is cleared together with the status, so refresh sees no change to restart the
  // deadline.
  if (status_copy_ && now_ms >= status_deadline_) {
    state.clear_status();
    status_copy_.reset();
  }
  state.pull_host_changes();
  state.update_live(now_ms);
  refresh(state);
}

void EditorView::take_file_answers(EditorState& state) {
  // Our own reference: an import may replace the installed dialogs.
  const std::shared_ptr<PresetIo> files = state.preset_io();
  if (!files) return;
  while (std::optional<PresetIoEvent> event = files->poll()) take_file_answer(state, std::move(*event));
}

// An import goes to the import target when one is set. An export reports the quoted file name,
// with its note in parentheses when one is given. A failure shows its message as the status.
void EditorView::take_file_answer(EditorState& state, PresetIoEvent answer) {
  if (auto* imported = std::get_if<preset_io_event::Imported>(&answer)) {
    if (state.targets.import_text) {
      state.targets.import_text(state, std::move(imported->text), std::move(imported->file_name));
    } else {
      state.set_status("Preset import isn't available in this build");
    }
  } else if (const auto* exported = std::get_if<preset_io_event::Exported>(&answer)) {
    std::string status = "Exported " + curly_quoted(exported->file_name);
    if (!exported->note.empty()) status += " (" + exported->note + ")";
    state.set_status(std::move(status));
  } else {
    state.set_status(std::get<preset_io_event::Failed>(answer).message);
  }
}

// Returns whether the compositor took the scale. The tooltip is dropped because its placement was
// computed for the old scale.
bool EditorView::set_scale(float scale) {
  roles_.expect_main("EditorView::set_scale");
  fresh_ = false;
  const bool taken = compositor_.set_scale(scale);
  drop_tooltip();
  return taken;
}

}  // namespace mosswork
