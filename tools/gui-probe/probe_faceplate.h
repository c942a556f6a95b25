#pragma once

// Builds a faceplate from a description, with generated pictures: a backdrop with a label
// under every control, one picture per page, and the probe's skins, each at scales 1, 1.5
// and 2 as a product's embedded images would be.

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "description.h"
#include "mosswork-core/faceplate.h"
#include "mosswork-core/skin.h"

namespace mosswork::probe {

struct ProbeFaceplate {
  Description description;
  Faceplate faceplate;
  std::map<std::string, Skin> skins;            // by name; controls point into it
  std::deque<std::vector<std::uint8_t>> pngs;   // the bytes every image refers to
};

// The faceplate, or why the description cannot make one (an unknown skin, group or page).
std::expected<std::unique_ptr<ProbeFaceplate>, std::string> build_faceplate(const Description& description);

// The test faceplate with every kind of widget, skinned and vector-drawn.
std::string_view every_widget_description();

}  // namespace mosswork::probe
