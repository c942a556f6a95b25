#pragma once

// Shared inputs of the generator tests: the table's defaults and a set of
// current values that differ from them almost everywhere.

#include <vector>

#include "mosswork/random/random.h"
#include "product/params/param_table.h"

namespace korvo::testing {

inline std::vector<float> default_values() {
  std::vector<float> values;
  for (const mosswork::ParamSpec& spec : param_table()) values.push_back(spec.default_value);
  return values;
}

// In-range values drawn from `state`, rounded for stepped rows and toggles.
inline std::vector<float> scrambled_values(std::uint64_t state) {
  std::vector<float> values;
  for (const mosswork::ParamSpec& spec : param_table()) {
    values.push_back(spec.from_normalized(mosswork::unit_from_output(mosswork::xorshift_step(state))));
  }
  return values;
}

}  // namespace korvo::testing
