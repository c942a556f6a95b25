/*
 * Holds one plug-in instance's editor state between the parameter model, the bridge to the audio
 * side and the saved plug-in state. The constructor maps each parameter to the controls bound to
 * it and sends page 0 of every page group as a setting. GUI edits go through a GUI-origin model
 * handle and then flush, which forwards new non-host log events to the bridge and trims the log up
 * to what both the flush cursor and any live view cursor have read. Page choices and preset status
 * are written out as text keys and parsed back defensively. Window services are held weakly, and
 * the newest live one is used.
 */
#include "mosswork/editor_state.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "mosswork-model/controller.h"
#include "support/fatal.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

// A saved page number: an optional "+" then decimal digits only, at most 65535.
std::optional<std::uint16_t> parse_page(std::string_view text) {
  // The "+" is dropped before the empty check, so "+" alone fails just as "" does.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    // Any other character, including "-" or a space, rejects the whole value.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Checked after every digit, so value is at most 65535 before the next multiply and the u32
    // cannot overflow: "70000" fails on its fifth digit.
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

constexpr std::string_view PAGE_PREFIX = "page.";
// The saved "preset.place": "factory:" + category, or "user:" + folder (nothing after
// the colon for the root folder).
constexpr std::string_view FACTORY_PREFIX = "factory:";
constexpr std::string_view USER_PREFIX = "user:";

// A none place writes no key at all. A place without text writes the bare prefix, so the root
// folder saves as "user:".
std::optional<std::string> place_text(const PresetPlace& place) {
  switch (place.kind) {
    case PresetPlace::Kind::none: return std::nullopt;
    case PresetPlace::Kind::factory: return std::string(FACTORY_PREFIX) + place.text.value_or("");
    case PresetPlace::Kind::user: return std::string(USER_PREFIX) + place.text.value_or("");
  }
  // Reached only for a kind outside the listed enumerators.
  return std::nullopt;
}

}  // namespace

// Assumes bind_all has already succeeded: each control id indexes bindings_, and each parameter a
// binding reports indexes param_controls_, which is sized to the table.
EditorState::EditorState(Unchecked, std::span<const ParamSpec> table, Faceplate faceplate, Bindings bindings,
                         std::unique_ptr<GuiBridge> bridge)
    : model_(table),
      bridge_(std::move(bridge)),
      faceplate_(std::move(faceplate)),
      pages_(faceplate_.page_groups.size(), 0),
      store_(make_shared_cell<std::unique_ptr<PresetStore>>(std::make_unique<MemoryPresetStore>())),
      bindings_(std::move(bindings)),
      param_controls_(table.size()),
      live_(faceplate_) {
  for (const Control& control : faceplate_.controls) {
    // A parameter read by several controls lists each of them, in faceplate order.
    for (const std::uint32_t param : bindings_[control.id]->params()) param_controls_[param].push_back(control.id);
  }
  // Checked before the loop below casts group indices to u16.
  if (faceplate_.page_groups.size() > 0x10000) fatal("page groups fit u16");
  for (std::size_t group = 0; group < pages_.size(); ++group) {
    bridge_->send(EditMessage::setting(static_cast<std::uint16_t>(group), 0));
  }
  // Log events from before this point are never sent by flush.
  flush_cursor_ = model_.log_end();
}

std::expected<EditorState, std::string> EditorState::build(std::span<const ParamSpec> table, Faceplate faceplate,
                                                           Bindings bindings, std::unique_ptr<GuiBridge> bridge) {
  // Validation runs before any state exists, so a failure sends nothing over the bridge.
  if (auto bound = bind_all(bindings, table, faceplate); !bound) return std::unexpected(bound.error());
  return EditorState(Unchecked{}, table, std::move(faceplate), std::move(bindings), std::move(bridge));
}

EditorState EditorState::build_or_keep_fault(std::span<const ParamSpec> table, Faceplate faceplate,
                                             Bindings bindings, std::unique_ptr<GuiBridge> bridge) {
  std::optional<std::string> fault;
  if (auto bound = bind_all(bindings, table, faceplate); !bound) {
    fault = bound.error();
    // Clearing both lists keeps the constructor's control loop from looking up missing bindings,
    // while page settings are still sent.
    faceplate.controls.clear();
    bindings.clear();
  }
  EditorState state(Unchecked{}, table, std::move(faceplate), std::move(bindings), std::move(bridge));
  // Set after construction because the Unchecked constructor takes no fault.
  state.build_fault_ = std::move(fault);
  return state;
}

EditorState::EditorState(std::span<const ParamSpec> table, Faceplate faceplate, std::unique_ptr<GuiBridge> bridge)
    : EditorState(Unchecked{}, table, std::move(faceplate), {}, std::move(bridge)) {
  // Checked after delegation: with empty bindings, any control would have had no binding to look
  // up.
  if (!faceplate_.controls.empty()) fatal("one binding per control is required");
}

std::span<const ControlId> EditorState::controls_of(std::uint32_t param) const {
  // A parameter beyond the table answers an empty span instead of throwing.
  if (param >= param_controls_.size()) return {};
  return param_controls_[param];
}

std::shared_ptr<LogCursor> EditorState::open_view_cursor() {
  auto cursor = std::make_shared<LogCursor>(model_.log_end());
  // Only the latest cursor is tracked, and only weakly, so an earlier view's cursor stops limiting
  // trims.
  view_cursor_ = cursor;
  return cursor;
}

void EditorState::trim_log() {
  const std::shared_ptr<const LogCursor> view = view_cursor_.lock();
  // Without a live view the flush cursor is passed twice, so only flush bounds the trim.
  const LogCursor cursors[] = {flush_cursor_, view ? *view : flush_cursor_};
  model_.trim_events(cursors);
}

void EditorState::flush() {
  const EventRuns runs = model_.events_since(flush_cursor_);
  bool sent = false;
  bool value_sent = false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ModelEvent& event = runs[i];
    // Host events are neither sent back nor counted in sent, so a flush after host changes alone
    // leaves edits_waiting_ as it was.
    if (event.origin == Origin::host) continue;
    switch (event.kind) {
      case ModelEventKind::value:
        bridge_->send(EditMessage::value_edit(event.index, event.value));
        value_sent = true;
        break;
      case ModelEventKind::gesture_begin:
        bridge_->send(EditMessage::gesture_begin(event.index));
        break;
      case ModelEventKind::gesture_end:
        bridge_->send(EditMessage::gesture_end(event.index));
        break;
    }
    sent = true;
  }
  if (sent) edits_waiting_ = true;
  // Only value events mark the preset modified; gesture begins and ends alone do not.
  if (value_sent && !preset_loading) preset_.modified = true;
  // Trims after every flush, including one that sent nothing.
  trim_log();
}

bool EditorState::undo() {
  const bool done = model_.undo();
  // Flushes even when there was nothing to undo, which then sends nothing.
  flush();
  return done;
}

bool EditorState::redo() {
  const bool done = model_.redo();
  flush();
  return done;
}

void EditorState::reset_param(std::uint32_t param) {
  if (param >= model_.param_count()) return;
  model_.handle(Origin::gui).reset_to_default(param);
  flush();
}

void EditorState::set_param_normalized(std::uint32_t param, float t) {
  if (param >= model_.param_count()) return;
  ModelHandle gui = model_.handle(Origin::gui);
  // A single set is bracketed as a full gesture, so the audio side receives begin, value and end
  // together.
  gui.begin_gesture(param);
  gui.set_normalized(param, t);
  gui.end_gesture(param);
  flush();
}

void EditorState::set_param_value(std::uint32_t param, float value) {
  if (param >= model_.param_count()) return;
  ModelHandle gui = model_.handle(Origin::gui);
  gui.begin_gesture(param);
  gui.set_value(param, value);
  gui.end_gesture(param);
  flush();
}

void EditorState::begin_param(std::uint32_t param) {
  if (param >= model_.param_count()) return;
  model_.handle(Origin::gui).begin_gesture(param);
  // Opens a gesture without a value; this flush sends only the gesture_begin.
  flush();
}

void EditorState::edit_param(std::uint32_t param, float value, const std::function<void(ModelHandle, float)>& setter) {
  if (param >= model_.param_count()) return;
  ModelHandle gui = model_.handle(Origin::gui);
  // The group wraps the whole setter, so everything it changes, other parameters included, undoes
  // as one step.
  model_.begin_group();
  if (setter) {
    setter(gui, value);
  } else {
    gui.begin_gesture(param);
    gui.set_value(param, value);
    gui.end_gesture(param);
  }
  model_.end_group();
  flush();
}

void EditorState::match_gain_to_meter(std::uint64_t meter, std::uint32_t param, float level_db) {
  if (meter >= PEAK_PAIR_COUNT || param >= model_.param_count()) return;
  const float peak = live_.peak_pair_max(static_cast<std::size_t>(meter));
  // Written as a negation so that a NaN peak also returns.
  if (!(peak > 0.001f)) return;
  // For example, level_db -6 gives 10^(-0.3) ≈ 0.501; with a peak of 0.25 the gain is about 2.0
  // before clamping to the parameter's range.
  const float gain = model_.table()[param].clamp_value(std::pow(10.0f, level_db / 20.0f) / peak);
  set_param_value(param, gain);
}

DesignRect EditorState::dialog_frame() const {
  const float width = faceplate_.design_width, height = faceplate_.design_height;
  // A non-finite size falls back to a 520 x 320 frame at the origin.
  if (!std::isfinite(width) || !std::isfinite(height)) return {0.0f, 0.0f, 520.0f, 320.0f};
  // For example, on an 800 x 400 faceplate w = 520 and h = 320, so the frame sits at (140, 40). At
  // 300 wide, w = 284 and x = round(8) = 8.
  const float w = std::min(width - 16.0f, 520.0f), h = std::min(height - 16.0f, 320.0f);
  return {std::round((width - w) * 0.5f), std::round((height - h) * 0.5f), w, h};
}

void EditorState::offer_window_services(const std::shared_ptr<const WindowServices>& services) {
  // Expired entries are pruned on every offer, so closed windows do not pile up; a null offer only
  // prunes.
  std::erase_if(window_services_, [](const auto& offered) { return offered.expired(); });
  if (services) window_services_.push_back(services);
}

std::shared_ptr<const WindowServices> EditorState::window_services() const {
  // Searched newest first, so when a newer window closes, the next older live one serves again.
  for (auto offered = window_services_.rbegin(); offered != window_services_.rend(); ++offered)
    if (auto held = offered->lock()) return held;
  return nullptr;
}

std::shared_ptr<PresetIo> EditorState::preset_io() const {
  const auto services = window_services();
  return services ? services->preset_io : nullptr;
}

void EditorState::set_widget(ControlId control, WidgetFactory factory) {
  // The earlier entry is erased before the append, which leaves at most one factory per control.
  std::erase_if(widgets_, [&](const auto& entry) { return entry.first == control; });
  widgets_.emplace_back(control, std::move(factory));
}

void EditorState::add_panel(ControlId control, PanelFactory factory) {
  std::erase_if(panels_, [&](const auto& entry) { return entry.first == control; });
  panels_.emplace_back(control, std::move(factory));
}

const WidgetFactory* EditorState::widget_factory(ControlId control) const {
  for (const auto& [id, factory] : widgets_)
    if (id == control) return &factory;
  return nullptr;
}

const PanelFactory* EditorState::panel_factory(ControlId control) const {
  for (const auto& [id, factory] : panels_)
    if (id == control) return &factory;
  return nullptr;
}

std::size_t EditorState::pull_host_changes() {
  std::size_t count = 0;
  bridge_->poll_host_changes([&](std::uint32_t index, float value) {
    // Each change goes to the model as a single update; being host events, the flush below sends
    // none of them back.
    model_.apply_update(index, value);
    ++count;
  });
  // Runs even when no change arrived, so the log is still trimmed.
  flush();
  return count;
}

void EditorState::apply_value(std::uint32_t index, float value) {
  model_.apply_update(index, value);
  flush();
}

void EditorState::apply_values(std::span<const std::pair<std::uint32_t, float>> entries) {
  model_.apply_update(entries);
  flush();
  // The full value set is pushed directly, bypassing flush, which is why edits waiting is set
  // unconditionally afterwards.
  bridge_->replace_all(model_.values());
  edits_waiting_ = true;
}

std::vector<EditorKey> EditorState::save_state_keys() const {
  std::vector<std::string_view> names;
  names.reserve(faceplate_.page_groups.size());
  for (const PageGroup& group : faceplate_.page_groups) names.emplace_back(group.name);
  std::vector<EditorKey> keys = controller::page_names(names, pages_);
  if (preset_.name) keys.emplace_back("preset.name", *preset_.name);
  if (preset_.comment) keys.emplace_back("preset.comment", *preset_.comment);
  if (auto place = place_text(preset_.place)) keys.emplace_back("preset.place", std::move(*place));
  // Written only when true; because restore clears the status first, a missing key reads back as
  // false.
  if (preset_.modified) keys.emplace_back("preset.modified", "1");
  return keys;
}

void EditorState::restore_state_keys(std::span<const EditorKey> keys) {
  // Only the preset status is cleared; pages keep their current values unless a key names their
  // group.
  preset_ = PresetStatus{};
  for (const auto& [key, value] : keys) {
    // Outside data: a value that is not text, or absurdly long, is not restored.
    if (value.size() > MAX_KEY_VALUE_BYTES || !utf8::is_valid(value)) continue;
    if (key.size() >= PAGE_PREFIX.size() && key.starts_with(PAGE_PREFIX)) {
      const std::string_view name = std::string_view(key).substr(PAGE_PREFIX.size());
      const std::optional<std::uint16_t> page = parse_page(value);
      if (!page) continue;
      // Only the first group with a matching name takes the page.
      for (std::size_t group = 0; group < faceplate_.page_groups.size(); ++group) {
        if (faceplate_.page_groups[group].name == name) {
          // The result is ignored, so a page the group lacks is silently skipped.
          set_page(group, *page);
          break;
        }
      }
    } else if (key == "preset.name") {
      preset_.name = value;
    } else if (key == "preset.comment") {
      preset_.comment = value;
    } else if (key == "preset.place") {
      // A later place replaces an earlier one, also when it restores none.
      preset_.place = restored_place(value);
    } else if (key == "preset.modified") {
      // Any value other than exactly "1" restores false, and a later key overrides an earlier one.
      preset_.modified = value == "1";
    }
  }
}

PresetPlace EditorState::restored_place(std::string_view value) const {
  if (value.starts_with(USER_PREFIX)) {
    const std::string_view folder = value.substr(USER_PREFIX.size());
    // An empty folder restores the root folder as nullopt, mirroring how place_text saves it.
    return PresetPlace::user(folder.empty() ? std::nullopt : std::optional<std::string>(folder));
  }
  if (value.starts_with(FACTORY_PREFIX)) {
    const std::string_view category = value.substr(FACTORY_PREFIX.size());
    // Depends on factory_, so set_presets must run before restoring keys, or every factory place
    // is lost.
    for (const FactoryPreset& preset : factory_)
      if (preset.category == category) return PresetPlace::factory(std::string(category));
  }
  // An unknown prefix or category gives the default place.
  return {};
}

bool EditorState::set_page(std::size_t group, std::uint16_t page) {
  // Valid pages run from 0 to page_count() - 1.
  if (group >= faceplate_.page_groups.size() || page >= faceplate_.page_groups[group].page_count()) return false;
  // Re-selecting the current page still answers true, but sends nothing and leaves pages_changed_
  // unset.
  if (pages_[group] != page) {
    pages_[group] = page;
    pages_changed_ = true;
    bridge_->send(EditMessage::setting(static_cast<std::uint16_t>(group), page));
  }
  return true;
}

void EditorState::set_presets(std::unique_ptr<PresetStore> store, std::span<const FactoryPreset> factory) {
  // A fresh cell is made instead of replacing the contents of the existing one.
  store_ = make_shared_cell<std::unique_ptr<PresetStore>>(std::move(store));
  // Only a view is kept, so the caller's presets must outlive this state.
  factory_ = factory;
}

}  // namespace mosswork
