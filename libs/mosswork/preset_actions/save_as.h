#pragma once

// What the Save As dialog offers and what its Save does, apart from the dialog itself.

#include <optional>
#include <string>
#include <vector>

#include "mosswork/editor/overlay.h"
#include "mosswork/editor_state.h"

namespace mosswork {

struct SaveAsPlan {
  std::string name;                          // the current name, or "New Preset"
  std::vector<std::string> folders;          // the store's folders, plus a random patch's category
  std::optional<std::string> folder;         // the folder chosen at first (absent = the root)
};

// Nothing without a user store. The folder chosen at first is the user place `shown` in
// the browser; else the current user preset's; after a random patch, a folder named like
// its category (ignoring ASCII case) or the category as a new folder; else the root.
std::optional<SaveAsPlan> plan_save_as(EditorState& state, const PresetPlace& shown = {});

// The outcome of the dialog's Save for a typed name and a chosen folder.
struct SaveAsOutcome {
  enum class Kind { saved, confirm_replace, refused };
  Kind kind;
  std::string name;     // the trimmed name
  std::string message;  // for refused: what the dialog shows
};
// Checks the name, asks to replace a file that holds it (readable or not), or saves.
SaveAsOutcome commit_save_as(EditorState& state, std::string_view typed_name,
                             const std::optional<std::string>& folder);

// Saves over an existing preset once the user confirmed. Success says so in the status
// line; a failure is the caller's to tell.
StoreResult confirm_replace(EditorState& state, const std::string& name, const std::optional<std::string>& folder);

// The Save As dialog (280 x 130 on the origin's frame), or nothing without a user store.
// Its Save saves, or shows why not, or gives way to a "Replace “{}”?" confirmation
// (260 x 74) whose failure goes where the origin asks.
std::unique_ptr<Overlay> prepare_save_as(EditorState& state, const SaveAsOrigin& origin);

}  // namespace mosswork
