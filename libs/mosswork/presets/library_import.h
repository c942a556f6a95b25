#pragma once

// Bringing a parsed library into a user store: folders created or merged, clashing
// names given a free "{name} {n}", and every refused folder or preset reported.
// Nothing already in the store is ever replaced.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mosswork/presets/library.h"
#include "mosswork/presets/store.h"

namespace mosswork {

struct ImportReport {
  std::vector<std::string> skipped;  // one line per refused folder or preset, in the order met
  std::size_t imported = 0;
  std::size_t renamed = 0;  // written under a name other than their own (trimmed) one
};

// One folder of the store as the import knows it: its name (absent for the root)
// and the lower case of every preset name in it.
struct KnownFolder {
  std::optional<std::string> folder;
  std::vector<std::string> lower_names;
};

// Imports every folder and preset of the library, checking each preset against the
// product when given. The texts written are the library's sections unchanged.
ImportReport import_library(PresetStore& store, const PresetLibrary& library, const ProductInfo* product);

// The known folder for a library folder (absent = the root), created in the store
// when no folder has its lower case; or the message why it cannot be.
std::expected<std::size_t, std::string> find_or_create_folder(PresetStore& store, std::vector<KnownFolder>& known,
                                                              const std::optional<std::string>& folder);

// "{name} {n}" unless its lower case is among the names.
std::optional<std::string> unused_preset_name(std::span<const std::string> lower_names, std::string_view name,
                                              std::uint64_t n);

// "Imported {n} preset(s)", with " ({r} renamed, {k} skipped: {first line})" as far as
// there is anything to say.
std::string import_report_text(const ImportReport& report);

}  // namespace mosswork
