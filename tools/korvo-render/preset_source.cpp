/*
 * Turns a built-in preset or a preset file into one value per entry of the parameter table, and
 * picks a fixed note-script phrase to play it with. find_preset searches the factory list by exact
 * name first and reads a file only when no name matches; either text then goes through
 * parse_preset and values_of. phrase_for chooses among the phrase constants by preset name first,
 * then by category.
 */
#include "preset_source.h"

#include <cmath>

#include "file_io.h"
#include "mosswork/presets/preset_text.h"
#include "product/params/param_table.h"
#include "product/presets/factory.h"

namespace korvo::render {
namespace {

// 1 MiB, the most read_file is allowed to read from a preset file.
constexpr std::size_t MAX_PRESET_BYTES = 1u << 20;

// Walks param_table rather than the preset, so the result has one entry per table parameter in
// table order, and ids the table lacks are dropped.
PresetToPlay values_of(const mosswork::Preset& preset) {
  PresetToPlay out{preset.name, preset.category.value_or(""), {}};
  for (const mosswork::ParamSpec& spec : param_table()) {
    float value = spec.default_value;
    // The first entry with this id decides (the break below); a NaN there leaves the default in
    // place rather than being clamped.
    for (const auto& [id, v] : preset.params) {
      if (id != spec.id) continue;
      if (!std::isnan(v)) value = spec.clamp_value(v);
      break;
    }
    out.values.emplace_back(spec.id, value);
  }
  return out;
}

// Bass lines low, leads as a legato melody, pads and keys as chords; the split
// presets play both sides of their split point.
constexpr std::string_view BASS_PHRASE =
    "note 0 36 0.9 0.5\nnote 0.5 36 0.5 0.5\nnote 1 43 0.8 0.5\nnote 1.5 46 0.6 0.5\n"
    "note 2 48 1 1\nnote 3 36 0.7 0.5\nnote 3.5 39 0.9 0.5\nnote 4 31 1 2\n";
// The wheel comes up over the last note.
constexpr std::string_view LEAD_PHRASE =
    "note 0 67 0.8 1.1\nnote 1 70 0.8 0.6\nnote 1.5 72 0.9 1.6\nnote 3 75 0.8 0.6\nnote 3.5 74 0.7 0.6\n"
    "note 4 72 0.9 4\nwheel 0 0\nwheel 5 0.5\nwheel 5.5 1\nwheel 8 0\n";
// Four single notes, then a four-note chord held from beat 4 to beat 8.
constexpr std::string_view KEYS_PHRASE =
    "note 0 69 0.8 1\nnote 1 76 0.7 1\nnote 2 72 0.9 1\nnote 3 81 0.6 1\n"
    "note 4 57 0.8 4\nnote 4 64 0.8 4\nnote 4 69 0.8 4\nnote 4 72 0.8 4\n";
// The first chord ends at beat 3.9, a tenth of a beat before the second chord, which reuses keys
// 57 and 60.
constexpr std::string_view CHORD_PHRASE =
    "note 0 57 0.8 3.9\nnote 0 60 0.8 3.9\nnote 0 64 0.8 3.9\nnote 0 67 0.8 3.9\n"
    "note 4 53 0.8 4\nnote 4 57 0.8 4\nnote 4 60 0.8 4\nnote 4 65 0.8 4\n";
// The chords, pressed harder as they sound.
constexpr std::string_view PRESSURE_PHRASE =
    "note 0 57 0.8 3.9\nnote 0 60 0.8 3.9\nnote 0 64 0.8 3.9\nnote 0 67 0.8 3.9\n"
    "note 4 53 0.8 4\nnote 4 57 0.8 4\nnote 4 60 0.8 4\nnote 4 65 0.8 4\n"
    "pressure 1 0.3\npressure 1.5 0.6\npressure 2 1\npressure 3.5 0.3\n"
    "pressure 5 0.4\npressure 6 0.8\npressure 7 1\n";
// A low chord held 4 beats under a high chord held 8, then a second low chord at beat 4 under the
// still-sounding high one.
constexpr std::string_view SPLIT_ARP_PHRASE =
    "note 0 48 0.8 4\nnote 0 52 0.8 4\nnote 0 55 0.8 4\nnote 0 72 0.7 8\nnote 0 76 0.7 8\nnote 0 79 0.7 8\n"
    "note 4 45 0.8 4\nnote 4 48 0.8 4\nnote 4 52 0.8 4\n";
constexpr std::string_view SPLIT_BASS_LEAD_PHRASE =
    "note 0 36 0.9 1\nnote 1 43 0.8 1\nnote 2 41 0.9 1\nnote 3 38 0.8 1\nnote 4 36 0.9 2\n"
    "note 0 72 0.8 1.6\nnote 1.5 74 0.8 0.6\nnote 2 76 0.9 2\nnote 4 79 0.8 2\n";

}  // namespace

std::expected<PresetToPlay, std::string> find_preset(const std::string& name_or_path) {
  for (const mosswork::FactoryPreset& entry : factory_presets()) {
    // Built-in names win: a file whose path equals a factory preset's name is never read.
    if (entry.name != name_or_path) continue;
    auto preset = mosswork::parse_preset(entry.text);
    if (!preset) return std::unexpected("“" + name_or_path + "”: " + preset.error());
    return values_of(*preset);
  }
  auto text = read_file(name_or_path, MAX_PRESET_BYTES);
  if (!text) return std::unexpected("no built-in preset is called \"" + name_or_path + "\" and " + text.error());
  auto preset = mosswork::parse_preset(*text);
  if (!preset) return std::unexpected(name_or_path + ": " + preset.error());
  return values_of(*preset);
}

std::string_view phrase_for(const PresetToPlay& preset) {
  // Names are checked before categories, so these two presets get their own phrase whatever their
  // category; an empty or unknown category falls through to the chord phrase.
  if (preset.name == "Split Arp and Pad") return SPLIT_ARP_PHRASE;
  if (preset.name == "Pressure Pad") return PRESSURE_PHRASE;
  if (preset.category == "Split") return SPLIT_BASS_LEAD_PHRASE;
  if (preset.category == "Bass") return BASS_PHRASE;
  if (preset.category == "Lead") return LEAD_PHRASE;
  if (preset.category == "Keys") return KEYS_PHRASE;
  return CHORD_PHRASE;
}

}  // namespace korvo::render
