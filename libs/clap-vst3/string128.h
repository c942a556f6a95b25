#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "clap-vst3/vst3/base.h"
#include "support/utf8.h"

namespace mosswork::vst3 {

// UTF-8 text into a host's 128-unit UTF-16 field, cut to fit and terminated.
inline void copy_string128(String128 out, std::string_view text) {
  const std::u16string wide = utf8::to_utf16(text);
  const std::size_t n = std::min<std::size_t>(wide.size(), 127);
  std::memcpy(out, wide.data(), n * sizeof(char16_t));
  out[n] = 0;
}

}  // namespace mosswork::vst3
