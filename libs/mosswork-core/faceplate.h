#pragma once

// The static description of an editor: design size, backdrop, page groups and controls.
// The GUI runtime draws and hit-tests it; the editor framework pairs each control with a
// binding. A faceplate is constant data that outlives every editor built on it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "mosswork-core/skin.h"

namespace mosswork {

// A rectangle in design units (the faceplate's own pixels).
struct DesignRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// A control's index in the faceplate's control list; every per-control table uses it.
using ControlId = std::uint16_t;

enum class ControlKindCode : std::uint8_t {
  knob = 0,
  fader = 1,
  selector = 2,
  toggle = 3,
  button = 4,
  dropdown = 5,
  preset = 6,
  action = 7,
  scope = 8,
  meter = 9,
  canvas = 10,
  radio = 11,  // position: the button's number in its group
  tab = 12,    // position: the page it shows; group: the page group's name
};

struct ControlKind {
  ControlKindCode code = ControlKindCode::knob;
  std::uint16_t position = 0;  // radio and tab only
  std::string group;           // radio and tab only

  friend bool operator==(const ControlKind&, const ControlKind&) = default;
};

// The page of one page group a control belongs to; controls without one are always shown.
struct Placement {
  std::uint16_t group = 0;
  std::uint16_t page = 0;
};

struct Control {
  DesignRect rect;
  std::string identifier;
  const Skin* skin = nullptr;  // drawn by a vector or registered widget when null
  ControlKind kind;
  ControlId id = 0;
  std::optional<Placement> placement;
};

// A set of pages shown one at a time inside a region of the faceplate. Each page is a
// picture of the whole faceplate; the region is cut out of it.
struct PageGroup {
  std::string name;
  std::vector<SkinFrame> pages;
  DesignRect region;

  std::size_t page_count() const { return pages.size(); }
};

struct Faceplate {
  float design_width = 0.0f;
  float design_height = 0.0f;
  std::vector<PageGroup> page_groups;
  std::vector<Control> controls;  // control n carries id n
  SkinFrame backdrop;
};

// True when the placement is on screen with `pages` as the shown page of each group: a
// group beyond the list counts as showing page 0.
inline bool placement_shown(const std::optional<Placement>& placement, std::span<const std::uint16_t> pages) {
  if (!placement) return true;
  if (placement->group < pages.size()) return pages[placement->group] == placement->page;
  return placement->page == 0;
}

}  // namespace mosswork
