#pragma once

// A test faceplate written down in a few lines, one record per line:
//
//   faceplate WIDTH HEIGHT
//   group NAME X Y W H pages N
//   KIND NAME X Y W H [value V] [origin O] [steps N] [skin SKIN] [group G] [position P]
//                     [page GROUP P] [inactive]
//
// KIND is a control kind name (knob, fader, ..., tab); SKIN one of the probe's generated
// skins (knob9, fader4, switch2, tab4). '#' starts a comment.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mosswork-core/faceplate.h"

namespace mosswork::probe {

struct ControlLine {
  ControlKindCode kind = ControlKindCode::knob;
  std::string name;
  DesignRect rect;
  float value = 0.0f;
  float origin = 0.0f;
  std::uint16_t steps = 0;
  std::string skin;
  std::string group;
  std::uint16_t position = 0;
  std::optional<std::pair<std::string, std::uint16_t>> page;
  bool inactive = false;
};

struct GroupLine {
  std::string name;
  DesignRect region;
  std::uint16_t pages = 1;
};

struct Description {
  float width = 1060.0f;
  float height = 586.0f;
  std::vector<GroupLine> groups;
  std::vector<ControlLine> controls;
};

// The description, or "line N: what is wrong".
std::expected<Description, std::string> parse_description(std::string_view text);

std::optional<ControlKindCode> kind_from_name(std::string_view name);
std::string_view kind_name(ControlKindCode kind);

}  // namespace mosswork::probe
