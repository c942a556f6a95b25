/*
 * Implements ParamSpec's value handling: clamping and rounding, normalised mapping through each
 * taper in both directions, text parsing with labels before numbers, and formatting with labels,
 * display map and unit. For each skewed taper, from_normalized and to_normalized test the same
 * conditions, so each branch has its inverse in the other function. It also builds the table's id
 * map: validation refuses missing and duplicate ids, and the sorted map answers lookups by binary
 * search.
 */
#include "mosswork-model/param.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "support/ascii.h"
#include "support/convert.h"
#include "support/number_text.h"

namespace mosswork {
namespace {

// The ASCII whitespace set is tested directly, so trimming does not depend on locale.
bool is_ascii_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trim_leading(std::string_view text) noexcept {
  while (!text.empty() && is_ascii_space(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trim(std::string_view text) noexcept {
  text = trim_leading(text);
  while (!text.empty() && is_ascii_space(text.back())) text.remove_suffix(1);
  return text;
}

double clamp01(double x) noexcept { return clamp_keep_nan(x, 0.0, 1.0); }

const std::array<std::string, 2>& off_on_labels() {
  // A function-local static, so the span that effective_labels returns stays valid.
  static const std::array<std::string, 2> labels{"Off", "On"};
  return labels;
}

}  // namespace

std::span<const std::string> ParamSpec::effective_labels() const noexcept {
  // A stepped row without labels gets an empty span.
  if (kind == ParamKind::toggle && labels.empty()) return off_on_labels();
  return labels;
}

float ParamSpec::clamp_value(float value) const noexcept {
  // std::round rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
  const float c = clamp_keep_nan(value, min, max);
  return kind == ParamKind::continuous ? c : std::round(c);
}

// The skewed tapers are computed in double precision and narrowed once, so
// the anchor points (mid at 0.5, the ends at 0 and 1) come out exact.
float ParamSpec::from_normalized(float t) const noexcept {
  if (std::isnan(t)) return t;
  const double tt = clamp01(t);
  const double lo = min;
  const double hi = max;
  const double md = mid;
  // The linear value; it also stays as the result when a bipolar_skewed row fails its condition.
  double v = lo + (hi - lo) * tt;
  switch (taper) {
    case Taper::linear:
    case Taper::bipolar_linear:
      break;
    case Taper::skewed:
      if (hi > md && lo > 0.0 && md > lo) {
        // Logarithmic when 0 < min < mid < max: t 0, 0.5 and 1 give min, mid and max. With 20,
        // 1000 and 20000, t 0.25 gives 20·√50 ≈ 141.4.
        v = tt <= 0.5 ? lo * std::pow(md / lo, 2.0 * tt) : md * std::pow(hi / md, 2.0 * tt - 1.0);
      } else {
        // Exponential curve anchored at 0 rather than min, with r = max/mid − 1 and k = mid/(r −
        // 1). With mid 1 and max 10: r 9, k 1/8, t 0.5 gives 1 and t 1 gives 10.
        const double r = hi / md - 1.0;
        const double k = md / (r - 1.0);
        v = k * (std::pow(r, 2.0 * tt) - 1.0);
      }
      break;
    case Taper::bipolar_skewed:
      // Requiring mid below half of max keeps r above 1, so k is positive. u is the distance from
      // the centre; the curve runs 0..max and is negated below 0.5. With mid 1 and max 10, t 0.75
      // gives 1 and t 0.25 gives −1.
      if (0.5 * hi > md && hi > 0.0 && md > 0.0) {
        const double r = hi / md - 1.0;
        const double k = md / (r - 1.0);
        const double u = std::fabs(2.0 * tt - 1.0);
        double w = k * (std::pow(r, 2.0 * u) - 1.0);
        // A NaN from pow becomes max, and overshoot is capped at max.
        w = std::isnan(w) ? hi : std::min(w, hi);
        v = tt < 0.5 ? -w : w;
      }
      break;
  }
  // Limit before narrowing so no out-of-range double is converted.
  const double limited = clamp_keep_nan(v, lo, hi);
  return clamp_value(static_cast<float>(limited));
}

float ParamSpec::to_normalized(float value) const noexcept {
  // A zero or negative span answers 0 before any division by it.
  if (max - min <= 0.0f) return 0.0f;
  const double c = clamp_value(value);
  const double lo = min;
  const double hi = max;
  const double md = mid;
  const double linear = clamp01((c - lo) / (hi - lo));
  switch (taper) {
    case Taper::linear:
    case Taper::bipolar_linear:
      return static_cast<float>(linear);
    case Taper::skewed:
      if (hi > md && lo > 0.0 && md > lo) {
        // Inverse of the logarithmic branch: 141.4 on the 20/1000/20000 row gives 0.25. c is
        // already clamped, so n stays in [0, 1].
        const double n =
            c <= md ? std::log(c / lo) * 0.5 / std::log(md / lo) : std::log(c / md) * 0.5 / std::log(hi / md) + 0.5;
        return static_cast<float>(n);
      } else {
        const double r = hi / md - 1.0;
        const double k = md / (r - 1.0);
        // Inverse of the exponential branch, since c/k + 1 = r^(2t). With mid 1 and max 10, a
        // value of 1 gives ln 9 / (2 ln 9) = 0.5.
        return static_cast<float>(clamp01(std::log(c / k + 1.0) / (2.0 * std::log(r))));
      }
    case Taper::bipolar_skewed:
      if (0.5 * hi > md && hi > 0.0 && md > 0.0) {
        const double r = hi / md - 1.0;
        const double k = md / (r - 1.0);
        // Half the distance from the centre, placed below 0.5 for negative values: −1 with mid 1
        // and max 10 gives 0.25.
        const double u = clamp01(std::log(std::fabs(c) / k + 1.0) / (2.0 * std::log(r))) * 0.5;
        return static_cast<float>(c < 0.0 ? 0.5 - u : 0.5 + u);
      }
      return static_cast<float>(linear);
  }
  // Reached only for a taper value outside the enumerators.
  return static_cast<float>(linear);
}

std::optional<float> ParamSpec::parse_value(std::string_view text) const {
  // Labels first: a typed label wins over a number ("4" on a row whose labels
  // are "1", "2", "4" is the label's index, 2).
  const auto names = effective_labels();
  // Continuous rows and stepped rows without labels skip straight to number reading.
  if (kind == ParamKind::toggle || (kind == ParamKind::stepped && !names.empty())) {
    const std::string_view trimmed = trim(text);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (equals_ignoring_ascii_case(trimmed, names[i])) return static_cast<float>(i);
    }
  }

  // Then the leading number; whatever follows it (a unit, say) is ignored.
  const std::string_view rest = trim_leading(text);
  const std::size_t prefix_length = decimal_prefix_length(rest);
  // Only the numeric prefix is parsed, so "250 Hz" reads as 250.
  const std::string_view prefix = rest.substr(0, prefix_length);
  const bool mapped = display_map.has_value() && kind == ParamKind::continuous;

  float number = 0.0f;
  if (const auto parsed = parse_decimal(prefix)) {
    number = *parsed;
  } else {
    // Only a continuous row with a display map reads "inf": its inverse map
    // may turn infinity into a finite plain value.
    if (!mapped) return std::nullopt;
    // substr stops at the text's end, so a short tail simply fails the comparison.
    const std::string_view after = rest.substr(prefix_length, 3);
    if (!equals_ignoring_ascii_case(after, "inf")) return std::nullopt;
    // "inf" and "+inf" give +infinity and "-inf" gives −infinity; any other prefix before "inf" is
    // refused.
    if (prefix.empty() || prefix == "+") {
      number = INFINITY;
    } else if (prefix == "-") {
      number = -INFINITY;
    } else {
      return std::nullopt;
    }
  }
  if (mapped) {
    // A mapped row's typed number is a shown value and is converted back to a plain value. A
    // non-finite result is refused, so infinity never reaches clamp_value.
    number = display_map->inverse(number);
    if (!is_finite(number)) return std::nullopt;
  }
  // Stepped rows are rounded here: "2.6" on an unlabelled stepped row gives 3.
  return clamp_value(number);
}

std::string ParamSpec::format_value(float value) const {
  if (kind != ParamKind::continuous) {
    // NaN and negatives pick the first label.
    const auto index = std::max<std::int64_t>(0, saturating_cast<std::int64_t>(clamp_value(value)));
    const auto names = effective_labels();
    // A value whose rounded index has no label falls through to number formatting.
    if (static_cast<std::uint64_t>(index) < names.size()) return names[static_cast<std::size_t>(index)];
  }
  // Only a mapped value is clamped before display; without a map the value is formatted as given.
  const float shown = display_map ? display_map->forward(clamp_value(value)) : value;
  std::string text = format_fixed(shown, decimals);
  if (!unit.empty()) {
    text.push_back(' ');
    text += unit;
  }
  return text;
}

std::uint32_t param_flags(const ParamSpec& spec) noexcept {
  // A row is either automatable or hidden, never both; an automatable stepped row gets 1 | 32 |
  // 65536.
  std::uint32_t flags = spec.automatable ? PARAM_FLAG_IS_AUTOMATABLE : PARAM_FLAG_IS_HIDDEN;
  if (spec.kind != ParamKind::continuous) flags |= PARAM_FLAG_IS_STEPPED | PARAM_FLAG_IS_ENUM;
  return flags;
}

std::expected<ParamIdMap, std::string> validate_param_table(std::span<const ParamSpec> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Missing ids are checked first and in table order, so the report names the lowest-indexed row
    // without an id.
    if (rows[i].id == INVALID_PARAM_ID) {
      return std::unexpected("param " + std::to_string(i) + " (\"" + rows[i].name +
                             "\") has no id. Give every ParamSpec a stable `.id(n)`; hosts save automation and "
                             "projects against it");
    }
  }
  ParamIdMap map;
  map.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) map.push_back({rows[i].id, static_cast<std::uint32_t>(i)});
  // Sorting by id, then index, puts duplicates next to each other, with the earlier row first. Ids
  // [7, 3, 7] give (3,1), (7,0), (7,2), so rows 0 and 2 are reported.
  std::sort(map.begin(), map.end(), [](const ParamIdEntry& a, const ParamIdEntry& b) {
    return a.id != b.id ? a.id < b.id : a.index < b.index;
  });
  for (std::size_t i = 1; i < map.size(); ++i) {
    if (map[i - 1].id == map[i].id) {
      return std::unexpected("params \"" + rows[map[i - 1].index].name + "\" and \"" + rows[map[i].index].name +
                             "\" share id " + std::to_string(map[i].id) + ". Param ids must be unique");
    }
  }
  return map;
}

std::optional<std::uint32_t> param_index_of(const ParamIdMap& map, std::uint32_t id) noexcept {
  const auto it =
      std::lower_bound(map.begin(), map.end(), id, [](const ParamIdEntry& e, std::uint32_t key) { return e.id < key; });
  if (it == map.end() || it->id != id) return std::nullopt;
  return it->index;
}

}  // namespace mosswork
