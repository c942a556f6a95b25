#include "mosswork/editor_state.h"

#include <string_view>

#include "mosswork-model/controller.h"

namespace mosswork {
namespace {

// A saved page number: an optional "+" then decimal digits only, at most 65535.
std::optional<std::uint16_t> parse_page(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

constexpr std::string_view page_prefix = "page.";
constexpr std::string_view factory_prefix = "factory:";
constexpr std::string_view user_prefix = "user:";

}  // namespace

EditorState::EditorState(std::span<const ParamSpec> table, Faceplate faceplate, std::unique_ptr<GuiBridge> bridge)
    : model_(table),
      bridge_(std::move(bridge)),
      faceplate_(std::move(faceplate)),
      pages_(faceplate_.page_groups.size(), 0),
      store_(make_shared_cell<std::unique_ptr<PresetStore>>(std::make_unique<MemoryPresetStore>())) {
  for (std::size_t group = 0; group < pages_.size(); ++group) {
    bridge_->send(EditMessage::setting(static_cast<std::uint16_t>(group), 0));
  }
}

void EditorState::flush() {
  const EventRuns runs = model_.events_since(flush_cursor_);
  bool sent = false;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const ModelEvent& event = runs[i];
    if (event.origin == Origin::host) continue;
    switch (event.kind) {
      case ModelEventKind::value:
        bridge_->send(EditMessage::value_edit(event.index, event.value));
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
  // The flush is the log's only reader while no editor view follows it.
  const LogCursor cursors[] = {flush_cursor_};
  model_.trim_events(cursors);
}

std::size_t EditorState::pull_host_changes() {
  std::size_t count = 0;
  bridge_->poll_host_changes([&](std::uint32_t index, float value) {
    model_.apply_update(index, value);
    ++count;
  });
  flush();
  return count;
}

void EditorState::apply_values(std::span<const std::pair<std::uint32_t, float>> entries) {
  model_.apply_update(entries);
  flush();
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
  if (preset_.place) keys.emplace_back("preset.place", *preset_.place);
  if (preset_.modified) keys.emplace_back("preset.modified", "1");
  return keys;
}

void EditorState::restore_state_keys(std::span<const EditorKey> keys) {
  preset_ = PresetStatus{};
  for (const auto& [key, value] : keys) {
    if (key.starts_with(page_prefix)) {
      const std::string_view name = std::string_view(key).substr(page_prefix.size());
      const std::optional<std::uint16_t> page = parse_page(value);
      if (!page) continue;
      for (std::size_t group = 0; group < faceplate_.page_groups.size(); ++group) {
        if (faceplate_.page_groups[group].name == name) {
          set_page(group, *page);
          break;
        }
      }
    } else if (key == "preset.name") {
      preset_.name = value;
    } else if (key == "preset.comment") {
      preset_.comment = value;
    } else if (key == "preset.place") {
      if (value.starts_with(user_prefix)) {
        preset_.place = value;
      } else if (value.starts_with(factory_prefix)) {
        // A factory place names a category; it is kept only when a built-in preset has it.
        const std::string_view category = std::string_view(value).substr(factory_prefix.size());
        for (const FactoryPreset& preset : factory_) {
          if (preset.category == category) {
            preset_.place = value;
            break;
          }
        }
      }
    } else if (key == "preset.modified") {
      preset_.modified = value == "1";
    }
  }
}

bool EditorState::set_page(std::size_t group, std::uint16_t page) {
  if (group >= faceplate_.page_groups.size() || page >= faceplate_.page_groups[group].page_count()) return false;
  if (pages_[group] != page) {
    pages_[group] = page;
    bridge_->send(EditMessage::setting(static_cast<std::uint16_t>(group), page));
  }
  return true;
}

void EditorState::set_presets(std::unique_ptr<PresetStore> store, std::span<const FactoryPreset> factory) {
  store_ = make_shared_cell<std::unique_ptr<PresetStore>>(std::move(store));
  factory_ = factory;
}

}  // namespace mosswork
