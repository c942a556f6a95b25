#pragma once

// korvo-7b's fifteen built-in presets: preset texts compiled into the module
// (from product/presets/texts), in the order the editor steps through them.

#include <span>

#include "mosswork/presets.h"

namespace korvo {

inline constexpr std::size_t FACTORY_PRESET_COUNT = 15;

// The built-in preset table (FACTORY_PRESETS), static data for the life of the
// module. A function rather than a global: it is built at first use, since the
// embedded texts' sizes are defined in other translation units.
std::span<const mosswork::FactoryPreset> factory_presets();

}  // namespace korvo
