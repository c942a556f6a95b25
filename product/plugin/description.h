#pragma once

// korvo-7b as the CLAP glue sees it.

#include "mosswork-clap/product.h"

namespace korvo {

extern const mosswork::ProductDescription product;

}  // namespace korvo
