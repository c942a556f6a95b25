/*
 * Parses the line-based faceplate description into a Description. Each line arrives from
 * split_lines as numbered words, and the first word picks the record: "faceplate" sets the size,
 * "group" adds a region with a page count, and a control kind name adds a ControlLine with its
 * options. The first bad line stops the parse with "line N: ..." and nothing else is returned.
 * Kind names map to ControlKindCode by their place in one table, so that table's order must follow
 * the enum.
 */
#include "description.h"

#include <array>

#include "support/convert.h"
#include "text_lines.h"

namespace mosswork::probe {

namespace {

// A name's index here is its ControlKindCode value; kind_from_name and kind_name both depend on
// this order.
constexpr std::array<std::string_view, 13> KIND_NAMES{"knob",   "fader", "selector", "toggle", "button",
                                                      "dropdown", "preset", "action", "scope",  "meter",
                                                      "canvas", "radio", "tab"};

std::string at(std::size_t line, std::string_view what) { return "line " + std::to_string(line) + ": " + std::string(what); }

// Reads four floats starting at word first as x, y, width and height; too few words or any word
// that is not a number gives nullopt.
std::optional<DesignRect> rect_from(const std::vector<std::string>& w, std::size_t first) {
  if (w.size() < first + 4) return std::nullopt;
  DesignRect r;
  float* fields[] = {&r.x, &r.y, &r.width, &r.height};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto v = parse_float(w[first + i]);
    if (!v) return std::nullopt;
    *fields[i] = *v;
  }
  return r;
}

// Parsed as a double, then kept only if it lies between 0 and 65535, so the cast to 16 bits has no
// out-of-range value to meet.
std::optional<std::uint16_t> small_number(std::string_view word) {
  const auto v = parse_double(word);
  if (!v || *v < 0 || *v > 65535) return std::nullopt;
  return saturating_cast<std::uint16_t>(*v);
}

}  // namespace

std::optional<ControlKindCode> kind_from_name(std::string_view name) {
  for (std::size_t i = 0; i < KIND_NAMES.size(); ++i)
    if (KIND_NAMES[i] == name) return static_cast<ControlKindCode>(i);
  return std::nullopt;
}

// The modulo keeps an out-of-range code inside the table instead of indexing past its end.
std::string_view kind_name(ControlKindCode kind) { return KIND_NAMES[static_cast<std::size_t>(kind) % KIND_NAMES.size()]; }

std::expected<Description, std::string> parse_description(std::string_view text) {
  Description d;
  for (const Line& line : split_lines(text)) {
    const auto& w = line.words;
    if (w[0] == "faceplate") {
      if (w.size() != 3) return std::unexpected(at(line.number, "faceplate WIDTH HEIGHT"));
      const auto width = parse_float(w[1]), height = parse_float(w[2]);
      if (!width || !height || !(*width >= 1 && *width <= 8192) || !(*height >= 1 && *height <= 8192))
        return std::unexpected(at(line.number, "a faceplate is 1 to 8192 units each way"));
      d.width = *width, d.height = *height;
    } else if (w[0] == "group") {
      const auto region = rect_from(w, 2);
      // A group line must have exactly 8 words: the name, the rect in words 2 to 5, "pages" in
      // word 6 and the count in word 7.
      if (!region || w.size() != 8 || w[6] != "pages") return std::unexpected(at(line.number, "group NAME X Y W H pages N"));
      const auto pages = small_number(w[7]);
      if (!pages || *pages == 0) return std::unexpected(at(line.number, "a group has 1 or more pages"));
      d.groups.push_back({w[1], *region, *pages});
    } else if (const auto kind = kind_from_name(w[0])) {
      const auto rect = rect_from(w, 2);
      if (!rect) return std::unexpected(at(line.number, "KIND NAME X Y W H [options]"));
      ControlLine c;
      c.kind = *kind, c.name = w[1], c.rect = *rect;
      // Options start at word 6, after the rect. An option with an argument consumes it with ++i,
      // a repeated option overwrites the earlier one, and a numeric argument that does not parse
      // falls through to the error.
      for (std::size_t i = 6; i < w.size(); ++i) {
        const bool has_arg = i + 1 < w.size();
        if (w[i] == "inactive") {
          c.inactive = true;
        } else if (w[i] == "value" && has_arg && parse_float(w[i + 1])) {
          c.value = *parse_float(w[++i]);
        } else if (w[i] == "origin" && has_arg && parse_float(w[i + 1])) {
          c.origin = *parse_float(w[++i]);
        } else if (w[i] == "steps" && has_arg && small_number(w[i + 1])) {
          c.steps = *small_number(w[++i]);
        } else if (w[i] == "skin" && has_arg) {
          c.skin = w[++i];
        } else if (w[i] == "group" && has_arg) {
          c.group = w[++i];
        } else if (w[i] == "position" && has_arg && small_number(w[i + 1])) {
          c.position = *small_number(w[++i]);
        } else if (w[i] == "page" && i + 2 < w.size() && small_number(w[i + 2])) {
          c.page = std::pair{w[i + 1], *small_number(w[i + 2])};
          i += 2;
        } else {
          return std::unexpected(at(line.number, "unknown or incomplete option \"" + w[i] + "\""));
        }
      }
      // Keeps the number of controls below 0xFFFF.
      if (d.controls.size() >= 0xFFFF) return std::unexpected(at(line.number, "too many controls"));
      d.controls.push_back(std::move(c));
    } else {
      return std::unexpected(at(line.number, "unknown record \"" + w[0] + "\""));
    }
  }
  return d;
}

}  // namespace mosswork::probe
