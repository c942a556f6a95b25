// libFuzzer target: the library reader on any bytes. Every section it finds
// ends in exactly one line feed.

#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mosswork/presets/library.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto library = mosswork::parse_library(text);
  if (!library) return 0;
  if (!mosswork::is_library(text)) std::abort();
  for (const auto& [ref, body] : library->presets) {
    if (ref.name.empty() || body.empty() || body.back() != '\n' || (body.size() > 1 && body[body.size() - 2] == '\n')) {
      std::abort();
    }
  }
  return 0;
}
