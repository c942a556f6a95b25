/*
 * Turns a Preset into its `key = value` text and reads that text back. It also checks an imported
 * preset's product and version lines against the running product. write_preset writes the header
 * and format line, then the optional texts flattened by one_line, then the name. After that it
 * writes one p<id> line per parameter, with a trailing `#` note taken from the spec that
 * SpecFinder finds for the id. parse_preset walks the lines from TextLines and stops at the first
 * faulty line with a message naming that line. check_preset_compat uses parse_version on both
 * sides and compares major and minor only.
 */
#include "mosswork/presets/preset_text.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "mosswork/presets/text_lines.h"
#include "support/ascii.h"
#include "support/number_text.h"
#include "support/quoted.h"
#include "support/unicode.h"

namespace mosswork {
namespace {

using unicode::trim_white_space;

// Every per-line error of parse_preset takes the form "line N: text", with N as lines.number()
// reports it.
std::string line_message(std::size_t line, std::string_view text) {
  std::string out = "line ";
  out += std::to_string(line);
  out += ": ";
  out += text;
  return out;
}

// Finds the first spec with an id. Product tables list id i at index i, which
// makes the look-up direct; any other table is sorted by (id, index) once.
class SpecFinder {
 public:
  // The first loop stops at the first spec whose id differs from its index. If none differs,
  // look-ups index the span directly and order_ stays empty. Otherwise the (id, index) pairs are
  // sorted, and equal ids fall in index order. Example: ids {3, 1, 3} give order_ {(1,1), (3,0),
  // (3,2)}, so find(3) answers spec 0, the first with that id.
  explicit SpecFinder(std::span<const ParamSpec> specs) : specs_(specs) {
    for (std::size_t i = 0; i < specs.size() && ids_are_indices_; ++i) ids_are_indices_ = specs[i].id == i;
    if (ids_are_indices_) return;
    order_.reserve(specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) order_.emplace_back(specs[i].id, static_cast<std::uint32_t>(i));
    std::sort(order_.begin(), order_.end());
  }

  const ParamSpec* find(std::uint32_t id) const {
    // The bounds check makes any id past the table's end answer "no spec". For an empty table that
    // means every id.
    if (ids_are_indices_) return id < specs_.size() ? &specs_[id] : nullptr;
    // An index half of 0 is no larger than any real index, so lower_bound lands on the earliest
    // pair with this id, if there is one.
    const auto it = std::lower_bound(order_.begin(), order_.end(), std::pair<std::uint32_t, std::uint32_t>{id, 0});
    return it != order_.end() && it->first == id ? &specs_[it->second] : nullptr;
  }

 private:
  std::span<const ParamSpec> specs_;
  // Starts true so that an empty table takes the direct path without building order_.
  bool ids_are_indices_ = true;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> order_;
};

// A uint64 has at most 20 decimal digits, so the 24-char buffer always holds the result and
// result.ptr marks its end.
void append_number(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// A missing value and a value that flattens to nothing both write no line. Reading the text back
// then gives an absent field, not an empty string.
void append_text_line(std::string& out, std::string_view key, const std::optional<std::string>& value) {
  if (!value) return;
  const std::string line = one_line(*value);
  if (line.empty()) return;
  out += key;
  out += " = ";
  out += line;
  out += '\n';
}

enum class TextKey { name, product, version, category, author, comment };

// Keys match exactly and case-sensitively. Anything else falls through to the `format`, `p<id>` or
// unknown-key branches of parse_preset.
std::optional<TextKey> text_key(std::string_view key) {
  if (key == "name") return TextKey::name;
  if (key == "product") return TextKey::product;
  if (key == "version") return TextKey::version;
  if (key == "category") return TextKey::category;
  if (key == "author") return TextKey::author;
  if (key == "comment") return TextKey::comment;
  return std::nullopt;
}

}  // namespace

// The loop runs while start <= size, so the text after the last line break is still a piece. After
// the piece that ends at the text's end, start becomes size + 1 and the loop ends. Example: "
// a\r\n b " splits into " a", "" (between CR and LF) and " b ", which gives "a b". Empty input
// gives one empty piece and returns "".
std::string one_line(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", start), text.size());
    const std::string_view piece = trim_white_space(text.substr(start, end - start));
    if (!piece.empty()) {
      if (!out.empty()) out += ' ';
      out += piece;
    }
    start = end + 1;
  }
  return out;
}

// The name line is written even when the name flattens to empty. Every written text therefore
// carries the `name` line that parse_preset requires. Text lines never get a `#` note, which
// matters because parse_preset keeps everything after `=` for text keys.
std::string write_preset(const Preset& preset, std::span<const ParamSpec> specs) {
  std::string out;
  // Only a capacity guess: room for the header and texts plus about 64 chars per parameter line.
  // It limits nothing.
  out.reserve(256 + preset.params.size() * 64);
  out += PRESET_HEADER;
  out += "\nformat = ";
  out += std::to_string(PRESET_FORMAT);
  out += '\n';
  append_text_line(out, "product", preset.product);
  append_text_line(out, "version", preset.version);
  out += "name = ";
  out += one_line(preset.name);
  out += '\n';
  append_text_line(out, "category", preset.category);
  append_text_line(out, "author", preset.author);
  append_text_line(out, "comment", preset.comment);

  const SpecFinder finder(specs);
  // Parameters are written in stored order, and a repeated id is written as often as it occurs,
  // matching how parse_preset collects them.
  for (const auto& [id, value] : preset.params) {
    out += 'p';
    append_number(out, id);
    out += " = ";
    // The value comes before any `#`, so the note after it is dropped when the line is parsed.
    out += format_shortest(value);
    // An id with no spec gets a bare `p<id> = value` line.
    if (const ParamSpec* found = finder.find(id)) {
      const ParamSpec& spec = *found;
      out += "  # ";
      out += spec.name;
      // Continuous parameters show only their name. Other kinds also get the spec's own text for
      // the value.
      if (spec.kind != ParamKind::continuous) {
        out += ": ";
        out += spec.format_value(value);
      }
    }
    out += '\n';
  }
  return out;
}

std::expected<Preset, std::string> parse_preset(std::string_view text) {
  Preset preset;
  bool has_name = false;
  TextLines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    const std::size_t line_number = lines.number();
    // For non-text keys, everything from the first `#` on is a comment. A line holding only a
    // comment or white space is skipped.
    const std::string_view part = trim_white_space(line.substr(0, line.find('#')));
    if (part.empty()) continue;
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) {
      return std::unexpected(line_message(line_number, "expected `key = value`, found " + straight_quoted(part)));
    }
    const std::string_view key = trim_white_space(part.substr(0, equals));
    const std::string_view value = trim_white_space(part.substr(equals + 1));

    // Text keys are read again from the raw line. The first `=` of the line is the same one found
    // in part, because part is the line up to its first `#`. Example: "name = Pad #2" gives the
    // name "Pad #2", not "Pad".
    if (const auto which = text_key(key)) {
      // Text values run to the end of the line: a "#" inside a name is part of it.
      std::string whole(trim_white_space(line.substr(line.find('=') + 1)));
      switch (*which) {
        case TextKey::name:
          // A repeated text key overwrites the earlier value, so the last line wins.
          preset.name = std::move(whole);
          has_name = true;
          break;
        case TextKey::product: preset.product = std::move(whole); break;
        case TextKey::version: preset.version = std::move(whole); break;
        case TextKey::category: preset.category = std::move(whole); break;
        case TextKey::author: preset.author = std::move(whole); break;
        case TextKey::comment: preset.comment = std::move(whole); break;
      }
    } else if (key == "format") {
      // An unreadable value compares as nothing and is refused like a wrong number. A text with no
      // format line is accepted, and each repeated format line is checked.
      if (parse_unsigned(value, UINT32_MAX) != PRESET_FORMAT) {
        return std::unexpected(line_message(line_number, "preset format " + straight_quoted(value) +
                                                             " is not supported (this build reads format " +
                                                             std::to_string(PRESET_FORMAT) + ")"));
      }
    } else if (const auto id = key.starts_with('p') ? parse_unsigned(key.substr(1), UINT32_MAX) : std::nullopt) {
      const auto number = parse_float(value, FloatOverflow::infinity);
      if (!number) return std::unexpected(line_message(line_number, straight_quoted(value) + " is not a number"));
      // Repeated ids are all kept, in file order.
      preset.params.emplace_back(static_cast<std::uint32_t>(*id), *number);
    } else {
      return std::unexpected(line_message(
          line_number, "unknown key " + straight_quoted(key) +
                           " (expected `format`, `product`, `version`, `name`, `category`, `author`, `comment` or `p<id>`)"));
    }
  }
  // Checked after all lines are read, so a faulty line anywhere reports first. An empty text gets
  // this message. "name =" counts as a name line and gives an empty name.
  if (!has_name) return std::unexpected("no `name = ...` line");
  return preset;
}

// The text is split at '.', '-' and '+', and its first three pieces must all parse. Anything after
// the third separator is ignored. Example: "1.2.3-beta" gives (1, 2). "1.2" fails because start
// reaches 4, past its size of 3, before the third piece.
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_version(std::string_view text) {
  std::uint64_t numbers[3] = {};
  std::size_t start = 0;
  for (std::uint64_t& number : numbers) {
    // start passes the size only when the previous piece ended at the text's end, so fewer than
    // three pieces were present.
    if (start > text.size()) return std::nullopt;
    const std::size_t end = std::min(text.find_first_of(".-+", start), text.size());
    // parse_unsigned takes a leading "+", but "+" separates pieces here, so none reaches it.
    const auto value = parse_unsigned(text.substr(start, end - start));
    if (!value) return std::nullopt;
    number = *value;
    start = end + 1;
  }
  // The patch number is parsed only so that a bad one fails; it is dropped from the result.
  return std::pair{numbers[0], numbers[1]};
}

// The product name is compared trimmed and without regard to ASCII case, and an absent product
// line skips that check. Versions must agree in major and minor. Example: product 1.4.2 accepts
// "1.4.9", but refuses "1.3.0" with "it was made by … 1.3.0; this is 1.4.2, which reads 1.4.x".
std::optional<std::string> check_preset_compat(const ProductInfo& product, const std::optional<std::string>& preset_product,
                                               const std::optional<std::string>& preset_version) {
  if (preset_product) {
    const std::string_view name = trim_white_space(*preset_product);
    if (!equals_ignoring_ascii_case(name, product.name)) {
      return "it is a " + std::string(name) + " preset, not " + product.name;
    }
  }
  // A preset without a version line is judged as "0.1.0".
  const std::string_view version = preset_version ? trim_white_space(*preset_version) : std::string_view("0.1.0");
  const auto theirs = parse_version(version);
  if (!theirs) return "its version \u201C" + std::string(version) + "\u201D isn't major.minor.patch";
  // The product's own version is part of its static description; an unreadable
  // one accepts nothing.
  const auto ours = parse_version(product.version);
  if (ours && *theirs == *ours) return std::nullopt;
  // The 0.0 fallback only feeds the message, which then reads "0.0.x" when the product's own
  // version does not parse.
  const auto [major, minor] = ours.value_or(std::pair<std::uint64_t, std::uint64_t>{0, 0});
  return "it was made by " + product.name + " " + std::string(version) + "; this is " + product.version +
         ", which reads " + std::to_string(major) + "." + std::to_string(minor) + ".x";
}

}  // namespace mosswork
