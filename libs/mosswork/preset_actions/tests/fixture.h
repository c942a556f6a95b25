#pragma once

// An editor state over a five-parameter table with no controls, its audio side
// linked, and a host that records what reaches it.

#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "mosswork-bridge/link.h"
#include "mosswork/editor_state.h"

namespace mosswork::testing {

struct HostEvent {
  char kind;  // 'b' begin, 'v' value, 'e' end
  std::uint32_t index;
  float value;
  friend bool operator==(const HostEvent&, const HostEvent&) = default;
  friend std::ostream& operator<<(std::ostream& out, const HostEvent& e) {
    return out << e.kind << e.index << '=' << e.value;
  }
};

struct RecordingHost final : EditSink {
  std::vector<HostEvent> events;
  void param_value(std::uint32_t index, float value) noexcept override { events.push_back({'v', index, value}); }
  void gesture_begin(std::uint32_t index) noexcept override { events.push_back({'b', index, 0.0f}); }
  void gesture_end(std::uint32_t index) noexcept override { events.push_back({'e', index, 0.0f}); }
};

// Ids 10..14: a 0..1 level, a 0..100 cutoff, a four-way stepped mode, a toggle and
// a -12..12 stepped row without labels.
inline std::vector<ParamSpec> preset_table() {
  std::vector<ParamSpec> rows(5);
  const char* names[] = {"Level", "Cutoff", "Mode", "Sync", "Transpose"};
  for (std::uint32_t i = 0; i < rows.size(); ++i) {
    rows[i].name = names[i];
    rows[i].id = 10 + i;
  }
  rows[0].default_value = 0.5f;
  rows[1].max = 100.0f;
  rows[1].default_value = 40.0f;
  rows[2].kind = ParamKind::stepped;
  rows[2].labels = {"A", "B", "C", "D"};
  rows[2].max = 3.0f;
  rows[2].default_value = 1.0f;
  rows[3].kind = ParamKind::toggle;
  rows[4].kind = ParamKind::stepped;
  rows[4].min = -12.0f;
  rows[4].max = 12.0f;
  return rows;
}

struct EditorFixture {
  std::vector<ParamSpec> table = preset_table();
  std::unique_ptr<EditorState> editor;
  std::optional<Link> link;
  RecordingHost host;
  // The services a window would offer; a test fills in those it scripts.
  std::shared_ptr<WindowServices> services = std::make_shared<WindowServices>();

  EditorFixture() {
    const std::vector<float> defaults = Model::default_values(table);
    BridgeEndpoints ends = new_bridge(defaults, table.size(), 256, 0);
    editor = std::make_unique<EditorState>(table, Faceplate{1060.0f, 586.0f, {}}, std::move(ends.gui));
    editor->offer_window_services(services);
    link.emplace(new_link(std::move(ends.audio)));
    sync();
    host.events.clear();
  }
  EditorState& state() { return *editor; }
  // Runs the audio side's sync as when the plug-in is not processing; answers what the host saw.
  std::vector<HostEvent> sync() {
    host.events.clear();
    sync_link_inactive(*link, table, host);
    return host.events;
  }
  std::vector<float> values() const {
    std::vector<float> out;
    for (std::uint32_t i = 0; i < table.size(); ++i) out.push_back(editor->model().value(i));
    return out;
  }
};

}  // namespace mosswork::testing
