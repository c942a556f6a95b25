#pragma once

// The 240 bindings of korvo-7b's faceplate, in ControlId order.

#include "mosswork/bindings/binding.h"
#include "product/editor/binding_types.h"

namespace korvo {

mosswork::Bindings build_bindings(const CurrentLayer& current);

// The 48 rows (On, Source, Dest of each slot) a layer's matrix button lights by.
std::vector<std::uint32_t> matrix_lamp_params(std::uint32_t layer);

}  // namespace korvo
