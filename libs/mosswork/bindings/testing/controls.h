#pragma once

// Faceplate controls for tests, made in one line each.

#include <string>
#include <utility>

#include "mosswork-core/faceplate.h"

namespace mosswork::testing {

inline Control make_control(ControlKindCode kind, std::string name, DesignRect rect = {0, 0, 40, 40},
                            std::string group = {}, std::uint16_t position = 0) {
  Control c;
  c.kind.code = kind;
  c.kind.group = std::move(group);
  c.kind.position = position;
  c.identifier = std::move(name);
  c.rect = rect;
  return c;
}

}  // namespace mosswork::testing
