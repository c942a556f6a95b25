/*
 * Seeds the generator from the mixed pair and halts on a zero state, which xorshift never leaves.
 */
#include "tarvik-dsp/xorshift.h"

#include "support/fatal.h"

namespace tarvik::dsp {

Xorshift::Xorshift(std::uint32_t seed, std::uint64_t stream) noexcept : state_(xorshift_mix(seed, stream)) {
  if (state_ == 0) mosswork::fatal("xorshift needs a non-zero seed");
}

}  // namespace tarvik::dsp
