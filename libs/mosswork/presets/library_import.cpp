/*
 * Imports a parsed library into a store without replacing anything already there. import_library
 * builds a KnownFolder list from the store, creates or matches each declared folder, then for each
 * preset checks its name, parses its text, checks product compatibility when a product is given,
 * finds or creates its folder and saves it under a free name. The KnownFolder list is shared
 * state: find_or_create_folder appends folders it creates and each saved name joins its folder's
 * lower_names, so later presets in the same import see earlier ones. Each refusal becomes one
 * report line instead of stopping the import.
 */
#include "mosswork/presets/library_import.h"

#include <algorithm>

#include "support/quoted.h"
#include "support/unicode.h"

namespace mosswork {
namespace {

bool holds(std::span<const std::string> names, std::string_view lower) {
  return std::find(names.begin(), names.end(), lower) != names.end();
}

// Every folder the store lists, with a root entry put first when the store lists none, so the root
// always has an index.
std::vector<KnownFolder> known_folders(PresetStore& store) {
  std::vector<KnownFolder> known;
  for (const PresetFolder& folder : store.list()) {
    KnownFolder entry{folder.folder, {}};
    for (const std::string& name : folder.names) entry.lower_names.push_back(unicode::to_lower(name));
    known.push_back(std::move(entry));
  }
  const bool has_root = std::any_of(known.begin(), known.end(), [](const KnownFolder& k) { return !k.folder; });
  if (!has_root) known.insert(known.begin(), KnownFolder{});
  return known;
}

// A name nothing in the folder holds: the trimmed name itself, or the first free
// "{name} {n}". The store is asked too, since its file system may fold letter case
// differently from the lower-case comparison, another instance may have saved, and a
// file that is no preset (or a folder, or a link) takes a name just as well.
std::string free_name(PresetStore& store, const KnownFolder& folder, const std::string& name) {
  // A candidate is taken when its lower case matches a known name or the store reports anything at
  // that place.
  const auto taken = [&](const std::string& candidate) {
    return holds(folder.lower_names, unicode::to_lower(candidate)) || store.occupant(PresetRef{candidate, folder.folder}) != Occupant::none;
  };
  if (!taken(name)) return name;
  // Every taken candidate is a known name or a stored file; both are finite, so some n is free.
  for (std::uint64_t n = 2;; ++n) {
    // Example: with "bass" and "bass 2" known, n = 2 gives nothing since "Bass 2" is known, and n
    // = 3 gives "Bass 3" unless the store holds it.
    std::optional<std::string> candidate = unused_preset_name(folder.lower_names, name, n);
    if (candidate && !taken(*candidate)) return *candidate;
  }
}

}  // namespace

std::optional<std::string> unused_preset_name(std::span<const std::string> lower_names, std::string_view name,
                                              std::uint64_t n) {
  std::string candidate = std::string(name) + " " + std::to_string(n);
  // Comparing lower cases makes "Pad 2" taken by a known "pad 2".
  if (holds(lower_names, unicode::to_lower(candidate))) return std::nullopt;
  return candidate;
}

std::expected<std::size_t, std::string> find_or_create_folder(PresetStore& store, std::vector<KnownFolder>& known,
                                                              const std::optional<std::string>& folder) {
  if (!folder) {
    for (std::size_t i = 0; i < known.size(); ++i)
      if (!known[i].folder) return i;
    return 0;
  }
  // The name is checked and trimmed first, so " Pads " matches a known "pads"; a refused name
  // returns the checker's message.
  auto checked = check_folder_name(*folder);
  if (!checked) return std::unexpected(checked.error());
  const std::string lower = unicode::to_lower(*checked);
  for (std::size_t i = 0; i < known.size(); ++i) {
    if (known[i].folder && unicode::to_lower(*known[i].folder) == lower) return i;
  }
  // Only a folder that no known entry matches is created, and its entry is appended, so its index
  // is the last one.
  if (auto created = store.create_folder(*checked); !created) return std::unexpected(created.error());
  known.push_back(KnownFolder{*checked, {}});
  return known.size() - 1;
}

ImportReport import_library(PresetStore& store, const PresetLibrary& library, const ProductInfo* product) {
  ImportReport report;
  std::vector<KnownFolder> known = known_folders(store);
  // Declared folders are made first so empty ones exist too; a failure only adds a report line,
  // and each preset in that folder tries again when its turn comes.
  for (const std::string& folder : library.folders) {
    if (auto found = find_or_create_folder(store, known, folder); !found) {
      report.skipped.push_back("folder " + curly_quoted(folder) + ": " + found.error());
    }
  }
  for (const auto& [ref, text] : library.presets) {
    const auto skip = [&](const std::string& message) {
      report.skipped.push_back(curly_quoted(ref.display()) + ": " + message);
    };
    // The trimmed name is the one saved, so a name differing only by surrounding white space does
    // not count as renamed.
    auto name = check_preset_name(ref.name);
    if (!name) {
      skip(name.error());
      continue;
    }
    auto preset = parse_preset(text);
    if (!preset) {
      skip(preset.error());
      continue;
    }
    if (product != nullptr) {
      if (auto refused = check_preset_compat(*product, preset->product, preset->version)) {
        skip(*refused);
        continue;
      }
    }
    // The folder is created only once the preset itself has passed, so a refused preset leaves no
    // new folder behind.
    auto folder = find_or_create_folder(store, known, ref.folder);
    if (!folder) {
      skip(folder.error());
      continue;
    }
    // A reference into known; nothing below adds to known before its last use.
    KnownFolder& target = known[*folder];
    const std::string chosen = free_name(store, target, *name);
    // The section text is saved as read, not the parsed preset.
    if (auto saved = store.save(PresetRef{chosen, target.folder}, text); !saved) {
      skip(saved.error());
      continue;
    }
    ++report.imported;
    if (chosen != *name) ++report.renamed;
    // Recording the chosen name keeps two library presets with one name from being given the same
    // free name.
    target.lower_names.push_back(unicode::to_lower(chosen));
  }
  return report;
}

std::string import_report_text(const ImportReport& report) {
  // Example: 3 imported, 1 renamed, 2 skipped gives "Imported 3 presets (1 renamed, 2 skipped:
  // {first skipped line})"; only the first skipped line is shown.
  std::string text = "Imported " + std::to_string(report.imported) + " preset" + (report.imported == 1 ? "" : "s");
  std::vector<std::string> parts;
  if (report.renamed != 0) parts.push_back(std::to_string(report.renamed) + " renamed");
  if (!report.skipped.empty())
    parts.push_back(std::to_string(report.skipped.size()) + " skipped: " + report.skipped.front());
  if (parts.empty()) return text;
  text += " (";
  for (std::size_t i = 0; i < parts.size(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
  return text + ")";
}

}  // namespace mosswork
