// libFuzzer target: the saved-state reader on any bytes. A blob it accepts must
// name only rows of the table, and what it read must write and read back to
// the same values, zoom and editor keys.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "mosswork-clap/state.h"

namespace {

// A table of 64 rows whose ids are sparse (every third id from 5), so lookups
// both hit and miss.
constexpr std::uint32_t ROW_COUNT = 64;
constexpr std::uint32_t id_of(std::uint32_t row) { return 5 + 3 * row; }

std::optional<std::uint32_t> index_of(std::uint32_t id) {
  if (id < 5 || (id - 5) % 3 != 0 || (id - 5) / 3 >= ROW_COUNT) return std::nullopt;
  return (id - 5) / 3;
}

bool same_value(float a, float b) { return std::isnan(a) ? std::isnan(b) : a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  // The pair list alone, from any offset the first byte names.
  if (size > 0) (void)mosswork::parse_state_pairs(bytes, data[0] % (size + 1));

  const auto parsed = mosswork::parse_state(bytes, index_of);
  if (!parsed) return 0;
  if (parsed->version < 1 || parsed->version > mosswork::STATE_VERSION) std::abort();
  if (parsed->zoom && !std::isfinite(*parsed->zoom)) std::abort();

  // The last stored value of each row wins; rows not stored keep 0.
  std::vector<std::uint32_t> ids(ROW_COUNT);
  std::vector<float> values(ROW_COUNT, 0.0f);
  for (std::uint32_t row = 0; row < ROW_COUNT; ++row) ids[row] = id_of(row);
  for (const auto& [index, value] : parsed->entries) {
    if (index >= ROW_COUNT) std::abort();
    values[index] = value;
  }
  const float zoom = parsed->zoom.value_or(1.0f);
  const auto blob = mosswork::encode_state(ids, values, zoom, parsed->pairs);
  const auto again = mosswork::parse_state(blob, index_of);
  if (!again || again->version != mosswork::STATE_VERSION || again->entries.size() != ROW_COUNT) std::abort();
  for (std::uint32_t row = 0; row < ROW_COUNT; ++row) {
    if (again->entries[row].first != row || !same_value(again->entries[row].second, values[row])) std::abort();
  }
  if (again->zoom != zoom) std::abort();
  if (again->pairs != parsed->pairs) std::abort();
  return 0;
}
