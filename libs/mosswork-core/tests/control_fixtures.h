#pragma once
// Faceplate controls for the core's tests.

#include <optional>

#include "mosswork-core/faceplate.h"

namespace mosswork::testing {

inline Control control(ControlKindCode kind, DesignRect rect, std::optional<Placement> placement = std::nullopt) {
  Control c;
  c.kind.code = kind;
  c.rect = rect;
  c.placement = placement;
  return c;
}

}  // namespace mosswork::testing
