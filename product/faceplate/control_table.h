#pragma once

// korvo-7b's faceplate controls as data: where each of the 240 controls sits, which kind it
// is and which skin draws it, in ControlId order. The editor's faceplate and the artwork
// generator both read this one table.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "mosswork-core/faceplate.h"

namespace korvo {

struct ControlRow {
  std::string identifier;
  mosswork::ControlKindCode kind;
  std::uint16_t position = 0;  // a radio's place in its group, a tab's page
  std::string group;           // a radio's group, "main" for the tabs
  std::string_view skin;       // empty when drawn in vectors or live
  mosswork::DesignRect rect;
  int page = -1;  // the page of "main", -1 for the header (always shown)
};

inline constexpr float FACEPLATE_WIDTH = 1060.0f;
inline constexpr float FACEPLATE_HEIGHT = 586.0f;
inline constexpr std::size_t FACEPLATE_CONTROL_COUNT = 240;
inline constexpr std::size_t FACEPLATE_PAGE_COUNT = 3;
// Where the shown page of "main" is drawn.
inline constexpr mosswork::DesignRect PAGE_REGION{10.0f, 88.0f, 1040.0f, 488.0f};

// The 16 skins the controls name.
inline constexpr std::string_view FACEPLATE_SKIN_NAMES[] = {
    "tab_l1",  "tab_l2",   "tab_fx",      "switch_17x17", "switch_16x16", "rocker_23_3x36",
    "rocker_36x23_3", "wave_osc", "wave_lfo", "knob_36",  "knob_48",     "fader_18x82",
    "fader_18x110",   "fader_20x136", "fader_24x146", "fader_24x130"};

// All 240 rows; row n is ControlId n.
std::span<const ControlRow> control_table();
// The ControlId of an identifier; fatal for one the faceplate lacks.
mosswork::ControlId control_id(std::string_view identifier);

}  // namespace korvo
