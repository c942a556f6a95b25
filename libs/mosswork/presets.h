#pragma once

// User preset stores and the built-in preset record.
// The runtime builds one store per instance: over the user preset folder when
// there is one, otherwise in memory. Building a store touches nothing on disk.

#include <string_view>

#include "mosswork/presets/folder_store.h"
#include "mosswork/presets/memory_store.h"
#include "mosswork/presets/shared_store.h"

namespace mosswork {

// One built-in preset: its category, its name and its text in the preset format.
struct FactoryPreset {
  std::string_view category;
  std::string_view name;
  std::string_view text;
};

}  // namespace mosswork
