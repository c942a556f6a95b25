/*
 * Builds the error strings the folder store returns, quoting names with straight_quoted. It also
 * holds listed_ref, which checks a preset ref and refuses one that the name check would change.
 */
#include "mosswork/presets/folder_store_text.h"

#include "support/quoted.h"

namespace mosswork::folder_text {

std::unexpected<std::string> fs_failure(const FsPath& path, const std::string& error) {
  return std::unexpected(path_text(path) + ": " + error);
}

std::unexpected<std::string> no_preset(const PresetRef& ref) {
  return std::unexpected("no preset " + straight_quoted(ref.display()));
}

std::string no_folder_text(std::string_view name) { return "no folder " + straight_quoted(name); }

std::string too_long_text(std::string_view display, std::size_t limit) {
  return straight_quoted(display) + " would need a path longer than " + std::to_string(limit) +
         " characters; choose a shorter name";
}

// A missing entry or a file gives nothing, since a save may write there. An "other" entry, and any
// value outside the cases, falls through to the generic message.
std::optional<std::string> taken_text(const PresetRef& ref, EntryKind kind) {
  switch (kind) {
    case EntryKind::missing:
    case EntryKind::file: return std::nullopt;
    case EntryKind::directory: return straight_quoted(ref.display()) + " is taken by a folder";
    case EntryKind::link: return straight_quoted(ref.display()) + " is taken by a link";
    case EntryKind::other: break;
  }
  return straight_quoted(ref.display()) + " is taken by something that isn't a file";
}

std::expected<PresetRef, std::string> listed_ref(const PresetRef& ref) {
  auto checked = check_preset_ref(ref);
  if (!checked) return std::unexpected(std::move(checked.error()));
  // A ref the check changes, such as one whose name gets trimmed, is not what list shows. It is
  // reported as no preset rather than acted on under another name.
  if (*checked != ref) return no_preset(ref);
  return checked;
}

}  // namespace mosswork::folder_text
