#pragma once

// The static description of an editor: its design size and page groups.
// (Controls, images and skins join this record as the editor framework grows.)

#include <cstdint>
#include <string>
#include <vector>

namespace mosswork {

// A rectangle in design units (the faceplate's own pixels).
struct DesignRect {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
};

// A set of pages shown one at a time inside a region of the faceplate.
struct PageGroup {
  std::string name;
  std::uint16_t page_count = 0;
  DesignRect region;
};

struct Faceplate {
  float design_width = 0.0f;
  float design_height = 0.0f;
  std::vector<PageGroup> page_groups;
};

}  // namespace mosswork
