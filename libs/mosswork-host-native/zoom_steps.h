#pragma once

#include <array>

namespace mosswork {

// The editor's zoom steps: every zoom the editor takes is one of them, and the keys
// "1" to "5" pick them in this order where zoom keys are on.
inline constexpr std::array<float, 5> ZOOM_STEPS{0.75f, 1.0f, 1.25f, 1.5f, 2.0f};

}  // namespace mosswork
