/*
 * Decides which texts are acceptable preset and folder names, builds the messages for those that
 * are not, and orders names. check_name trims the text and runs refusal_reason, which walks each
 * code point once and reports the first of a fixed list of reasons; folder names must then pass
 * folder_refusal too. The is_exact checks apply the same rules but refuse any text trimming would
 * change, building no message. Ordering compares full lower case first and raw bytes second, and
 * sort_preset_names works out each lower case only once.
 */
#include "mosswork/presets/names.h"

#include <algorithm>
#include <array>
#include <numeric>

#include "support/ascii.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

// A preset's longest file name is its temporary file ".{name}.preset.tmp";
// 255 bytes (and so 255 UTF-16 units) is the usual limit for one name.
constexpr std::size_t MAX_NAME_BYTES = 255 - std::string_view(".preset.tmp").size() - 1;

// Lets one checker serve presets and folders, each with its own messages.
struct Wording {
  std::string_view empty;  // message for an empty name
  std::string_view kind;   // "preset" or "folder"
};

constexpr Wording PRESET_WORDING{"a preset needs a name", "preset"};
constexpr Wording FOLDER_WORDING{"a folder needs a name", "folder"};

std::string refusal(std::string_view name, const Wording& wording, std::string_view why) {
  std::string out = "\"";
  out += name;
  out += "\" can't be a ";
  out += wording.kind;
  out += " name (";
  out += why;
  out += ')';
  return out;
}

// C0 controls, DEL and the C1 range U+0080 to U+009F.
bool is_control(char32_t cp) { return cp <= 0x1F || (cp >= 0x7F && cp <= 0x9F); }

// Windows opens a device instead of a file for these names (the part of a file
// name before its first dot, less trailing spaces).
bool is_device_base(std::string_view base) {
  static constexpr std::array<std::string_view, 6> plain = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (std::string_view device : plain) {
    if (equals_ignoring_ascii_case(base, device)) return true;
  }
  // The COM and LPT forms need exactly one digit or superscript one, two or three after the three
  // letters: "COM1" and "lpt9" match, while "COM" and "COM10" do not.
  if (base.size() < 4) return false;
  const std::string_view stem = base.substr(0, 3);
  if (!equals_ignoring_ascii_case(stem, "com") && !equals_ignoring_ascii_case(stem, "lpt")) return false;
  const std::string_view digit = base.substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\u00B9" || digit == "\u00B2" ||
         digit == "\u00B3";
}

// Why a trimmed, non-empty name cannot be a file name of ours, or nothing when it can.
std::optional<std::string_view> refusal_reason(std::string_view name) {
  // Validity is checked first, so the loop below only decodes well-formed UTF-8.
  if (!utf8::is_valid(name)) return "not valid UTF-8";
  bool forbidden = name.front() == '.';
  bool windows_char = false;
  // Both flags are gathered over the whole name, so a '/' anywhere outranks a '<' met earlier;
  // reasons are then reported in a fixed order, with length last.
  for (std::size_t pos = 0; pos < name.size();) {
    const auto byte = static_cast<unsigned char>(name[pos]);
    const char32_t cp = byte < 0x80 ? (++pos, byte) : utf8::decode(name, pos);
    if (cp == '/' || cp == '\\' || cp == ':' || is_control(cp)) forbidden = true;
    if (cp == '<' || cp == '>' || cp == '"' || cp == '|' || cp == '?' || cp == '*') windows_char = true;
  }
  if (forbidden) return "no / \\ : or leading dot";
  if (windows_char) return "no < > \" | ? * either";
  // The device test uses the part before the first dot, so "nul.txt" and "Con  .x" are both
  // refused.
  if (device_name_length(name)) return "Windows reserves it";
  // MAX_NAME_BYTES is 255 - 11 - 1 = 243, so ".{name}.preset.tmp" is at most 1 + 243 + 11 = 255
  // bytes.
  if (name.size() > MAX_NAME_BYTES) return "too long";
  return std::nullopt;
}

std::expected<std::string, std::string> check_name(std::string_view text, const Wording& wording) {
  const std::string_view name = unicode::trim_white_space(text);
  // Emptiness is judged after trimming, so a name of only spaces gets the "needs a name" message;
  // refusals quote the trimmed name.
  if (name.empty()) return std::unexpected(std::string(wording.empty));
  if (const auto why = refusal_reason(name)) return std::unexpected(refusal(name, wording, *why));
  return std::string(name);
}

// Folder rules beyond those of presets.
std::optional<std::string> folder_refusal(std::string_view name) {
  // Compared in ASCII letter case only, so "uncategorised" and "UNCATEGORISED" are refused as
  // well.
  if (equals_ignoring_ascii_case(name, ROOT_FOLDER_NAME)) {
    return "\"" + std::string(name) + "\" is the root's name; choose another";
  }
  // Windows drops a trailing dot, so "Pads." and "Pads" would be one folder.
  if (name.back() == '.') return refusal(name, FOLDER_WORDING, "no trailing dot");
  return std::nullopt;
}

bool is_exact_name(std::string_view text) {
  // The empty test comes first because refusal_reason reads name.front(); a text with surrounding
  // white space is not exact even though its trimmed form would pass.
  return !text.empty() && unicode::trim_white_space(text).size() == text.size() && !refusal_reason(text);
}

}  // namespace

std::optional<std::size_t> device_name_length(std::string_view name) {
  // Example: "CON .txt" gives base "CON ", which with its trailing space dropped has length 3;
  // "Connie.txt" gives base "Connie" and no device.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  if (!is_device_base(base)) return std::nullopt;
  return base.size();
}

std::string PresetRef::display() const { return folder ? *folder + "/" + name : name; }

std::expected<std::string, std::string> check_preset_name(std::string_view text) {
  return check_name(text, PRESET_WORDING);
}

std::expected<std::string, std::string> check_folder_name(std::string_view text) {
  auto name = check_name(text, FOLDER_WORDING);
  if (!name) return name;
  if (auto refused = folder_refusal(*name)) return std::unexpected(std::move(*refused));
  return name;
}

bool is_exact_preset_name(std::string_view text) { return is_exact_name(text); }

// The && keeps folder_refusal, which reads the last character, from ever seeing an empty text.
bool is_exact_folder_name(std::string_view text) { return is_exact_name(text) && !folder_refusal(text); }

std::expected<PresetRef, std::string> check_preset_ref(const PresetRef& ref) {
  PresetRef out;
  // The folder is judged first, so when both parts are bad the folder's message is returned.
  if (ref.folder) {
    auto folder = check_folder_name(*ref.folder);
    if (!folder) return std::unexpected(std::move(folder.error()));
    out.folder = std::move(*folder);
  }
  auto name = check_preset_name(ref.name);
  if (!name) return std::unexpected(std::move(name.error()));
  out.name = std::move(*name);
  return out;
}

namespace {

// Unsigned byte order (std::string_view::compare uses char_traits<char>, which compares as unsigned char).
bool name_key_less(std::string_view lower_a, std::string_view a, std::string_view lower_b, std::string_view b) {
  // Example: "Bass" and "bass" tie on lower case, then 'B' (0x42) sorts before 'b' (0x62); "bass"
  // sorts before "bass 2" as its prefix.
  const int by_lower = lower_a.compare(lower_b);
  if (by_lower != 0) return by_lower < 0;
  return a.compare(b) < 0;
}

}  // namespace

bool cmp_preset_names(std::string_view a, std::string_view b) {
  return name_key_less(unicode::to_lower(a), a, unicode::to_lower(b), b);
}

bool cmp_preset_folders(const PresetFolder& a, const PresetFolder& b) {
  // The root sorts before every named folder, and two roots compare equal.
  if (!a.folder || !b.folder) return !a.folder && b.folder.has_value();
  return cmp_preset_names(*a.folder, *b.folder);
}

void sort_preset_names(std::vector<std::string>& names) {
  // The lower-case keys side by side in one buffer, and the sort moves indices, not strings.
  std::string keys;
  std::vector<std::size_t> ends;
  ends.reserve(names.size());
  for (const std::string& name : names) {
    unicode::append_lower(keys, name);
    // Example: names "B" and "aa" give keys "baa" and ends {1, 3}, so key(1) is the two bytes from
    // offset 1, "aa".
    ends.push_back(keys.size());
  }
  const auto key = [&](std::size_t i) {
    const std::size_t begin = i == 0 ? 0 : ends[i - 1];
    return std::string_view(keys).substr(begin, ends[i] - begin);
  };
  std::vector<std::uint32_t> order(names.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return name_key_less(key(a), names[a], key(b), names[b]);
  });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  // Names are moved out in sorted order, leaving the originals empty until names is replaced.
  for (const std::uint32_t i : order) sorted.push_back(std::move(names[i]));
  names = std::move(sorted);
}

std::optional<std::string> unused_folder_name(std::span<const std::string> existing_lower, std::uint64_t n) {
  std::string candidate = "New Folder " + std::to_string(n);
  const std::string lower = unicode::to_lower(candidate);
  if (std::find(existing_lower.begin(), existing_lower.end(), lower) != existing_lower.end()) return std::nullopt;
  return candidate;
}

std::string next_new_folder_name(std::span<const PresetFolder> folders) {
  std::vector<std::string> existing;
  for (const PresetFolder& folder : folders) {
    if (folder.folder) existing.push_back(unicode::to_lower(*folder.folder));
  }
  if (std::find(existing.begin(), existing.end(), "new folder") == existing.end()) return "New Folder";
  // Example: with "new folder" and "new folder 2" taken, n = 2 fails and n = 3 gives "New Folder
  // 3".
  for (std::uint64_t n = 2; n <= existing.size() + 1; ++n) {
    if (auto name = unused_folder_name(existing, n)) return std::move(*name);
  }
  // Unreachable: "New Folder" itself takes one of the existing names, so
  // existing.size() candidates cannot all be taken.
  return "New Folder " + std::to_string(existing.size() + 1);
}

bool is_preset_file(std::string_view file_name) {
  // The whole name is lower-cased first, so "Pad.PRESET" and "x.PresetBank" both count.
  const std::string lower = unicode::to_lower(file_name);
  return lower.ends_with(".preset") || lower.ends_with(".presetbank");
}

}  // namespace mosswork
