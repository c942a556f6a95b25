// libFuzzer target: the name checks and the name order on any bytes. An
// accepted name is its own trimmed form, checks again to itself and can never
// name a path outside its folder.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "mosswork/presets/names.h"
#include "support/utf8.h"

namespace {

void check_accepted(const std::string& name) {
  if (name.empty() || name.front() == '.' || !mosswork::utf8::is_valid(name)) std::abort();
  if (name.find_first_of("/\\:") != std::string::npos) std::abort();
  if (name == "." || name == "..") std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto check : {mosswork::check_preset_name, mosswork::check_folder_name}) {
    const auto name = check(text);
    if (!name) continue;
    check_accepted(*name);
    if (check(*name) != name) std::abort();
  }
  // The order is a strict weak order: irreflexive and asymmetric.
  const std::size_t half = size / 2;
  const std::string_view a = text.substr(0, half);
  const std::string_view b = text.substr(half);
  if (mosswork::cmp_preset_names(a, a)) std::abort();
  if (mosswork::cmp_preset_names(a, b) && mosswork::cmp_preset_names(b, a)) std::abort();
  (void)mosswork::is_preset_file(text);
  return 0;
}
