// libFuzzer target: the preset reader on any bytes. A text it accepts must
// write and read back to the same record (as one_line makes the texts).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "mosswork/presets/preset_text.h"

namespace {

bool same_params(const mosswork::Preset& a, const mosswork::Preset& b) {
  if (a.params.size() != b.params.size()) return false;
  for (std::size_t i = 0; i < a.params.size(); ++i) {
    const auto [id_a, value_a] = a.params[i];
    const auto [id_b, value_b] = b.params[i];
    if (id_a != id_b) return false;
    if (std::isnan(value_a) ? !std::isnan(value_b) : value_a != value_b || std::signbit(value_a) != std::signbit(value_b)) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto preset = mosswork::parse_preset(text);
  if (!preset) return 0;
  const auto again = mosswork::parse_preset(mosswork::write_preset(*preset, {}));
  if (!again || again->name != mosswork::one_line(preset->name) || !same_params(*preset, *again)) std::abort();
  (void)mosswork::check_preset_compat({"korvo-7b", "0.1.4"}, preset->product, preset->version);
  return 0;
}
