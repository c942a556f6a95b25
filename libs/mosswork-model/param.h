#pragma once

// The static description of one host parameter and the operations every other
// component uses on it: normalised mapping with tapers, clamping, value text
// and text to value, and validation of a whole table with its sorted id map.
//
// Values are plain values in the parameter's own range everywhere (host,
// model, bridge, engine, saved state). Normalised 0..1 values exist only where
// controls map them through a ParamSpec.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mosswork {

enum class ParamKind : std::uint8_t {
  continuous = 0,
  stepped = 1,  // integer values 0..labels-1, each with a label
  toggle = 2,   // 0 or 1; labels optional ("Off", "On" when absent)
};

enum class Taper : std::uint32_t {
  linear = 0,
  bipolar_linear = 1,  // maps exactly like linear; tells controls to draw from the centre
  skewed = 2,          // `mid` sits at normalised 0.5 (logarithmic, or exponential when min is 0)
  bipolar_skewed = 3,  // symmetric about 0: +-mid sit at 0.25 / 0.75, +-max at the ends
};

// "No id": a row with this id is refused by validate_param_table.
inline constexpr std::uint32_t INVALID_PARAM_ID = 0xFFFFFFFFu;

// Optional mapping between the plain value and the number shown to the user.
struct DisplayMap {
  float (*forward)(float plain);  // plain value to shown number
  float (*inverse)(float shown);  // typed number to plain value
};

struct ParamSpec {
  ParamKind kind = ParamKind::continuous;
  // Value texts of a stepped row, one per integer value from 0. For a toggle
  // an optional pair; empty means "Off", "On".
  std::vector<std::string> labels;
  Taper taper = Taper::linear;
  float mid = 0.0f;  // plain value at normalised 0.5 for the skewed tapers
  std::string name;  // display name, also the host's parameter name
  std::string unit;  // appended to formatted numbers after one blank; empty means none
  std::optional<DisplayMap> display_map;
  float min = 0.0f;
  float max = 1.0f;
  float default_value = 0.0f;
  std::uint32_t id = INVALID_PARAM_ID;  // stable host id
  bool automatable = true;              // false hides the parameter from host automation
  std::uint8_t decimals = 0;            // digits after the point in formatted numbers

  // Normalised 0..1 to plain value: t is limited to [0, 1], mapped through the
  // taper, limited to [min, max] and rounded unless continuous. NaN stays NaN.
  float from_normalized(float t) const noexcept;

  // Plain value to normalised 0..1 (0 when max <= min). The value is clamped
  // first (clamp_value).
  float to_normalized(float value) const noexcept;

  // Limited to [min, max], then rounded to the nearest integer (halves away
  // from zero) unless continuous. NaN stays NaN; -0.0 stays -0.0.
  float clamp_value(float value) const noexcept;

  // Text typed by a user or sent by a host to a plain value, or nothing when
  // the text cannot be read. Labels first (stepped rows with labels and all
  // toggles): the trimmed text matching a label in ASCII letter case gives the
  // label's index. Otherwise the leading number ("+"/"-", digits and one
  // point, anything after it such as a unit ignored), limited and rounded.
  std::optional<float> parse_value(std::string_view text) const;

  // Plain value to text: the label of the clamped, rounded value for stepped
  // rows and toggles; otherwise the value (unclamped) in fixed point with
  // `decimals` digits, then a blank and the unit when there is one
  // ("1000.0 Hz", "180 °", "-0.0 ct").
  std::string format_value(float value) const;

  // The labels a toggle or stepped row reads and shows ({"Off", "On"} for a
  // toggle without labels).
  std::span<const std::string> effective_labels() const noexcept;
};

// Host parameter flags, bit-for-bit the CLAP values.
inline constexpr std::uint32_t PARAM_FLAG_IS_STEPPED = 1u << 0;
inline constexpr std::uint32_t PARAM_FLAG_IS_HIDDEN = 1u << 2;
inline constexpr std::uint32_t PARAM_FLAG_IS_AUTOMATABLE = 1u << 5;
inline constexpr std::uint32_t PARAM_FLAG_IS_ENUM = 1u << 16;

// The flags a host sees for the row: automatable or else hidden, plus stepped
// and enum for every kind but continuous.
std::uint32_t param_flags(const ParamSpec& spec) noexcept;

// One (id, table index) pair of the id map.
struct ParamIdEntry {
  std::uint32_t id;
  std::uint32_t index;
  friend bool operator==(const ParamIdEntry&, const ParamIdEntry&) = default;
};

// Every row's (id, index), sorted by id ascending.
using ParamIdMap = std::vector<ParamIdEntry>;

// Checks that every row has an id and that no two rows share one. Answers the
// sorted id map, or the report for the first fault found:
//   param 3 ("L1 Osc 1 Octave") has no id. Give every ParamSpec a stable `.id(n)`; ...
//   params "A" and "B" share id 7. Param ids must be unique
// The caller refuses construction on a report (the table is static, so this
// is a broken build, never user input).
std::expected<ParamIdMap, std::string> validate_param_table(std::span<const ParamSpec> rows);

// The table index for a host id (binary search of the map), or nothing.
std::optional<std::uint32_t> param_index_of(const ParamIdMap& map, std::uint32_t id) noexcept;

}  // namespace mosswork
