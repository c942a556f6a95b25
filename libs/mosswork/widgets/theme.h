#pragma once

// The Theme widgets and dialogs draw with: a per-thread slot that holds the default
// Theme until the editor installs its own for the length of a paint.

#include "mosswork/editor_state.h"
#include "raster/color.h"

namespace mosswork {

const Theme& current_theme() noexcept;

// Installs a Theme as the thread's current one and puts the previous one back when it
// ends, also when painting throws.
class ThemeScope {
 public:
  explicit ThemeScope(const Theme& theme) noexcept;
  ~ThemeScope();
  ThemeScope(const ThemeScope&) = delete;
  ThemeScope& operator=(const ThemeScope&) = delete;

 private:
  Theme saved_;
};

// A Theme entry (red in the low byte) as a straight colour.
raster::Color theme_color(std::uint32_t rgba) noexcept;

}  // namespace mosswork
