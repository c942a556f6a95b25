#pragma once

// The editor's state for one plug-in instance: the parameter model, the GUI end
// of the bridge, the faceplate (design size and page groups) with the page shown
// in each group, the preset status, the preset stores, and the edits-waiting flag
// the runtime reads to ask the host for a parameter flush.
//
// UI thread only. The runtime keeps it in a single-owner cell and skips (or
// refuses) a call when the cell is in use.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mosswork-bridge/bridge.h"
#include "mosswork-model/model.h"
#include "mosswork/faceplate.h"
#include "mosswork/presets.h"
#include "support/cell.h"

namespace mosswork {

// A saved editor key and its value.
using EditorKey = std::pair<std::string, std::string>;

// Which preset the editor shows, as far as it knows.
struct PresetStatus {
  std::optional<std::string> name;
  std::optional<std::string> comment;
  std::optional<std::string> place;  // "factory:" + category, or "user:" + folder ("" is the root)
  bool modified = false;
};

class EditorState {
 public:
  // Builds the model over `table`, takes ownership of the GUI bridge end and
  // shows page 0 of every page group (each sent to the audio side as a setting).
  // The table must outlive the editor state.
  EditorState(std::span<const ParamSpec> table, Faceplate faceplate, std::unique_ptr<GuiBridge> bridge);
  EditorState(EditorState&&) noexcept = default;
  EditorState& operator=(EditorState&&) noexcept = default;

  Model& model() noexcept { return model_; }
  const Model& model() const noexcept { return model_; }
  GuiBridge& bridge() noexcept { return *bridge_; }
  const Faceplate& faceplate() const noexcept { return faceplate_; }
  float design_width() const noexcept { return faceplate_.design_width; }
  float design_height() const noexcept { return faceplate_.design_height; }

  // Sends every model event since the last flush that did not come from the
  // host to the audio side, and marks edits waiting when it sent any.
  void flush();

  // True once edits were sent since the flag was last taken.
  bool edits_waiting() const noexcept { return edits_waiting_; }
  // Answers the flag and clears it.
  bool take_edits_waiting() noexcept { return std::exchange(edits_waiting_, false); }

  // The values the host changed on the audio side, each applied to the model
  // as a single host update; then a flush. Answers how many were applied.
  std::size_t pull_host_changes();

  // A saved state's values: the model takes the whole set (parameters not in it
  // go to their defaults, non-finite values are ignored, the history empties),
  // then a flush; then every model value goes to the audio side at once and
  // edits are marked waiting.
  void apply_values(std::span<const std::pair<std::uint32_t, float>> entries);

  // The keys saved with the plug-in state: "page.{group}" for every page group,
  // then "preset.name", "preset.comment", "preset.place" and "preset.modified"
  // ("1") as far as the editor has them.
  std::vector<EditorKey> save_state_keys() const;

  // Clears the preset status, then applies the saved keys in order; unknown
  // keys and unusable values are ignored.
  void restore_state_keys(std::span<const EditorKey> keys);

  // --- pages ---
  // The page shown in page group `group` (an index into the faceplate's groups).
  std::uint16_t current_page(std::size_t group) const { return pages_.at(group); }
  // Shows a page of a group and tells the audio side (setting slot = group index).
  // False (nothing changes) for a group or page the faceplate lacks.
  bool set_page(std::size_t group, std::uint16_t page);

  // --- presets ---
  const PresetStatus& preset_status() const noexcept { return preset_; }
  PresetStatus& preset_status() noexcept { return preset_; }
  // Installs the user preset store and the built-in presets, replacing earlier ones.
  void set_presets(std::unique_ptr<PresetStore> store, std::span<const FactoryPreset> factory);
  const SharedCell<std::unique_ptr<PresetStore>>& preset_store() const noexcept { return store_; }
  std::span<const FactoryPreset> factory_presets() const noexcept { return factory_; }

 private:
  Model model_;
  std::unique_ptr<GuiBridge> bridge_;
  Faceplate faceplate_;
  std::vector<std::uint16_t> pages_;
  PresetStatus preset_;
  SharedCell<std::unique_ptr<PresetStore>> store_;
  std::span<const FactoryPreset> factory_;
  LogCursor flush_cursor_ = 0;
  bool edits_waiting_ = false;
};

}  // namespace mosswork
