#pragma once

// The committed preset texts as CMake embeds them, in file-name order.

#include <array>
#include <cstddef>
#include <cstdint>

#include "product/presets/factory.h"

namespace korvo::factory_texts {

struct Text {
  const std::uint8_t* data;
  std::size_t size;
};

extern const std::array<Text, FACTORY_PRESET_COUNT> texts;

}  // namespace korvo::factory_texts
