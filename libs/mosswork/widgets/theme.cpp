/*
 * Keeps one Theme per thread. ThemeScope copies the current Theme, installs its own, and copies
 * the saved one back when it ends, so nested scopes unwind in reverse order.
 */
#include "mosswork/widgets/theme.h"

namespace mosswork {
namespace {
thread_local Theme thread_theme;
}

const Theme& current_theme() noexcept { return thread_theme; }

ThemeScope::ThemeScope(const Theme& theme) noexcept : saved_(thread_theme) { thread_theme = theme; }

ThemeScope::~ThemeScope() { thread_theme = saved_; }

// Byte 0 is red, then green and blue, and the top byte is alpha.
raster::Color theme_color(std::uint32_t rgba) noexcept {
  return raster::Color::from_rgba8(static_cast<std::uint8_t>(rgba), static_cast<std::uint8_t>(rgba >> 8),
                                   static_cast<std::uint8_t>(rgba >> 16), static_cast<std::uint8_t>(rgba >> 24));
}

}  // namespace mosswork
