#pragma once

// A preset for korvo-render to play: a built-in preset by name or a preset file,
// turned into one value per parameter the way loading it in the editor does, and
// a short phrase that shows it off.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvo::render {

struct PresetToPlay {
  std::string name;
  std::string category;  // empty when the text names none
  // (CLAP id, value) for every parameter: the preset's value clamped to the
  // parameter's range, or the default where the preset has none (or NaN).
  std::vector<std::pair<std::uint32_t, double>> values;
};

// A built-in preset named `name_or_path` (exact name), else the preset file at that path.
std::expected<PresetToPlay, std::string> find_preset(const std::string& name_or_path);

// A few bars in the preset's register and manner (note script text, 120 beats per minute).
std::string_view phrase_for(const PresetToPlay& preset);

}  // namespace korvo::render
