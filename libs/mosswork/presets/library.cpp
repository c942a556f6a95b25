/*
 * Writes a whole preset store as one text and reads such a text back. write_library puts the
 * header, a `library = ` line and optional product and version lines first, then one bracketed
 * section per empty folder or per preset, asking the store only for its list and each preset's
 * text. parse_library first requires is_library, then walks the lines with for_each_line: key
 * lines are read only until the first section header, and after that every line up to the next
 * header is body. end_library_section turns the collected body into one text each time a header or
 * the end of input closes a section.
 */
#include "mosswork/presets/library.h"

#include "mosswork/presets/text_lines.h"
#include "support/number_text.h"
#include "support/unicode.h"

namespace mosswork {
namespace {

using unicode::trim_white_space;

// Calls `line(number, text)` for every line until it answers false.
template <typename LineFn>
void for_each_line(std::string_view text, LineFn&& line) {
  TextLines lines(text);
  std::string_view current;
  while (lines.next(current)) {
    if (!line(lines.number(), current)) return;
  }
}

std::string_view trim_end(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  // Keeps everything up to the end of the trimmed part, so leading white space stays and only
  // trailing white space goes: for "  a b \n" the result is "  a b".
  return text.substr(0, static_cast<std::size_t>(trimmed.data() - text.data()) + trimmed.size());
}

// A preset section whose header has been read; body holds its lines as string views, not copies.
struct OpenSection {
  PresetRef ref;
  std::vector<std::string_view> body;
};

void end_library_section(PresetLibrary& library, std::optional<OpenSection>& open) {
  if (!open) return;
  std::string text;
  for (std::size_t i = 0; i < open->body.size(); ++i) {
    if (i > 0) text += '\n';
    text += open->body[i];
  }
  // Only wholly empty lines are dropped from the two ends: body lines "", "", "x", "" join to
  // "\n\nx\n" and become "x", then gain one final newline. A body with no non-empty line becomes
  // just "\n".
  const std::size_t first = text.find_first_not_of('\n');
  text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of('\n') - first + 1);
  text += '\n';
  library.presets.emplace_back(std::move(open->ref), std::move(text));
  open.reset();
}

}  // namespace

bool is_library(std::string_view text) {
  bool found = false;
  for_each_line(text, [&](std::size_t, std::string_view line) {
    const std::string_view trimmed = trim_white_space(line);
    // Blank lines before the header are skipped; the first non-blank line decides and stops the
    // walk, so a header further down does not count.
    if (trimmed.empty()) return true;
    found = trimmed == LIBRARY_HEADER;
    return false;
  });
  return found;
}

LibraryText write_library(PresetStore& store, const ProductInfo* product) {
  LibraryText library;
  std::string& out = library.text;
  // The header starts with '#', which parse_library strips as a comment, so it passes the key-line
  // rules there.
  out = LIBRARY_HEADER;
  out += "\nlibrary = " + std::to_string(LIBRARY_VERSION) + "\n";
  if (product) out += "product = " + product->name + "\nversion = " + product->version + "\n";
  for (const PresetFolder& folder : store.list()) {
    // A folder with no presets is kept as an "[{folder}/]" section so it survives a round trip; an
    // empty root writes nothing.
    if (folder.names.empty()) {
      if (folder.folder) out += "\n[" + *folder.folder + "/]\n";
      continue;
    }
    for (const std::string& name : folder.names) {
      const PresetRef ref{name, folder.folder};
      const auto text = store.load(ref);
      // A preset the store lists but cannot load is named in left_out and gets no section, so
      // written can be less than the listed count.
      if (!text) {
        library.left_out.push_back(ref.display());
        continue;
      }
      // The blank line written before each header reads back as the last body line of the previous
      // section, where end_library_section drops it.
      out += "\n[" + ref.display() + "]\n";
      out += trim_end(*text);
      out += '\n';
      ++library.written;
    }
  }
  return library;
}

std::expected<PresetLibrary, std::string> parse_library(std::string_view text) {
  if (!is_library(text)) {
    return std::unexpected("not a preset library (its first line isn't \"" + std::string(LIBRARY_HEADER) + "\")");
  }
  PresetLibrary library;
  std::optional<OpenSection> open;
  bool version_seen = false;
  std::optional<std::string> failure;
  for_each_line(text, [&](std::size_t number, std::string_view line) {
    // Headers are judged with trailing white space removed and are recognised even after a section
    // has started, so a bracketed line inside a preset's text ends that section.
    const std::string_view header = trim_end(line);
    if (header.size() >= 2 && header.front() == '[' && header.back() == ']') {
      const std::string_view inner = header.substr(1, header.size() - 2);
      // Split at the first slash: "[Pads/Warm]" gives folder "Pads" and name "Warm", "[Pads/]"
      // declares an empty folder, and "[]" opens nothing but still closes the section before it.
      const std::size_t slash = inner.find('/');
      const std::string_view name = slash == std::string_view::npos ? inner : inner.substr(slash + 1);
      std::optional<std::string> folder;
      if (slash != std::string_view::npos) folder = std::string(inner.substr(0, slash));
      end_library_section(library, open);
      if (!name.empty()) {
        open = OpenSection{{std::string(name), std::move(folder)}, {}};
      } else if (folder) {
        library.folders.push_back(std::move(*folder));
      }
      return true;
    }
    // Body lines are kept untouched, '#' and all; key lines are only read before the first
    // section.
    if (open) {
      open->body.push_back(line);
      return true;
    }
    // Outside sections '#' starts a comment, which is how the header line itself counts as empty
    // here.
    const std::string_view part = trim_white_space(line.substr(0, line.find('#')));
    if (part.empty()) return true;
    const std::size_t equals = part.find('=');
    const std::string_view key = equals == std::string_view::npos ? part : trim_white_space(part.substr(0, equals));
    const std::string_view value = equals == std::string_view::npos ? std::string_view() : trim_white_space(part.substr(equals + 1));
    if (equals != std::string_view::npos && key == "product") {
      library.product = std::string(value);
    } else if (equals != std::string_view::npos && key == "version") {
      library.version = std::string(value);
    } else if (equals != std::string_view::npos && key == "library") {
      // Every `library` line must carry the supported version; the first that does not stops the
      // walk with its line number.
      if (parse_unsigned(value, UINT32_MAX) != LIBRARY_VERSION) {
        failure = "line " + std::to_string(number) + ": preset library version \"" + std::string(value) +
                  "\" is not supported (this build reads version " + std::to_string(LIBRARY_VERSION) + ")";
        return false;
      }
      version_seen = true;
    } else {
      failure = "line " + std::to_string(number) + ": expected `library = " + std::to_string(LIBRARY_VERSION) +
                "` or a `[folder/name]` section, found \"" + std::string(part) + "\"";
      return false;
    }
    return true;
  });
  // On a fault any open section is dropped too, as the whole parse fails.
  if (failure) return std::unexpected(std::move(*failure));
  end_library_section(library, open);
  // Checked after the walk, so the version line may come anywhere before the first section.
  if (!version_seen) return std::unexpected("no `library = ...` line");
  return library;
}

}  // namespace mosswork
