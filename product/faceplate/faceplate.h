#pragma once

// korvo-7b's faceplate as the editor takes it: the control table with its embedded skins,
// the backdrop, and the three pages of "main" (layer 1, layer 2, mixer and effects).

#include "mosswork-core/faceplate.h"

namespace korvo {

// A fresh copy of the faceplate; its skins live for the whole process.
mosswork::Faceplate product_faceplate();

}  // namespace korvo
