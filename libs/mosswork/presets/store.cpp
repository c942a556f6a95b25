/*
 * Builds the user messages for a failed load and for a folder deletion that stopped. It also gives
 * PresetStore a default new_folder that picks a free name from the current listing.
 */
#include "mosswork/presets/store.h"

#include "support/quoted.h"

namespace mosswork {

std::string load_failure_text(std::string_view name, const LoadFailure& failure) {
  const std::string quoted = curly_quoted(name);
  if (failure.kind == LoadFailure::Kind::gone) return quoted + " has gone";
  return quoted + " can't be read: " + failure.why;
}

// Example: folder "Lead" with left {"notes.txt", "a", "b"} reads "\"Lead\" stays: it still holds
// \"notes.txt\" and 2 more". An empty list reads "it is not empty".
std::string folder_kept_text(std::string_view folder, std::span<const std::string> left) {
  std::string text = straight_quoted(folder) + " stays: ";
  if (left.empty()) return text + "it is not empty";
  text += "it still holds " + straight_quoted(left.front());
  if (left.size() > 1) text += " and " + std::to_string(left.size() - 1) + " more";
  return text;
}

std::expected<std::string, std::string> PresetStore::new_folder() {
  std::string name = next_new_folder_name(list());
  // A name taken between listing and creating shows up as create_folder's error, passed on
  // unchanged.
  if (auto created = create_folder(name); !created) return std::unexpected(std::move(created.error()));
  return name;
}

}  // namespace mosswork
