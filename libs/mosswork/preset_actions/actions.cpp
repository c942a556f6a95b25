/*
 * Carries out preset-level actions on EditorState: stepping through a combined list of built-in
 * then user presets, saving into the user store, importing single presets or whole libraries, and
 * producing export text and file names. Each loaded sound goes through parse_preset and
 * apply_preset, after which the code here sets preset_status().place. The user store is reached
 * through preset_store()->try_borrow(), and each function holds that borrow only around its own
 * store calls. Failures come back as text for the status line or are set there directly.
 */
#include "mosswork/preset_actions/actions.h"

#include <algorithm>
#include <span>
#include <vector>

#include "mosswork-host-native/preset_io.h"
#include "mosswork/editor/editor_view.h"
#include "mosswork/preset_actions/apply.h"
#include "mosswork/presets/library.h"
#include "mosswork/presets/library_import.h"
#include "support/quoted.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

// A file's name as a preset name: its last path component without the extension, trimmed.
std::string_view name_of_file(std::string_view path) {
  // Both slash kinds count as separators. Example: "sets/Warm Pad.preset" gives "Warm Pad", and
  // "a.b.preset" gives "a.b".
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // dot > 0 keeps a name such as ".preset" whole instead of emptying it.
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  // The result views into `path`, so the caller must keep that text alive while using it.
  return unicode::trim_white_space(name);
}

// One row of the combined preset list.
struct StepEntry {
  // For a built-in preset, text holds its category; for a user preset, it holds the folder.
  PresetPlace place;
  std::string name;
};

std::vector<StepEntry> step_entries(EditorState& state) {
  // Built-in presets come first in their own order, then each user folder's names in the order the
  // store lists them.
  std::vector<StepEntry> entries;
  for (const FactoryPreset& preset : state.factory_presets()) {
    entries.push_back({PresetPlace::factory(std::string(preset.category)), std::string(preset.name)});
  }
  std::vector<PresetFolder> folders;
  // The store is borrowed only for list(). With no store or a failed borrow, the list holds the
  // built-in presets alone.
  if (auto store = state.preset_store()->try_borrow(); store && **store) folders = (**store)->list();
  for (const PresetFolder& folder : folders) {
    for (const std::string& name : folder.names) entries.push_back({PresetPlace::user(folder.folder), name});
  }
  return entries;
}

LoadResult entry_text(EditorState& state, const StepEntry& entry) {
  if (entry.place.kind == PresetPlace::Kind::factory) {
    for (const FactoryPreset& preset : state.factory_presets()) {
      // Built-in presets are matched by category and name; a pair that is not found reads as a
      // load failure.
      if (preset.category == entry.place.text && preset.name == entry.name) return std::string(preset.text);
    }
    return std::unexpected(LoadFailure{});
  }
  auto store = state.preset_store()->try_borrow();
  if (!store || !**store) return std::unexpected(LoadFailure{});
  return (**store)->load(PresetRef{entry.name, entry.place.text});
}

bool has_user_store(const EditorState& state) {
  if (!state.preset_store()) return false;
  auto store = state.preset_store()->try_borrow();
  return store && **store;
}

std::optional<std::string> checked_against_product(const EditorState& state, const std::optional<std::string>& product,
                                                   const std::optional<std::string>& version) {
  // Without product information every preset passes.
  if (!state.product) return std::nullopt;
  return check_preset_compat(*state.product, product, version);
}

// "{n} couldn't be read: “{}”, “{}”, “{}” and {k} more".
std::string left_out_text(std::span<const std::string> left_out) {
  constexpr std::size_t NAMED = 3;
  std::string text = std::to_string(left_out.size()) + " couldn't be read: ";
  // Example: five names give "5 couldn't be read: “a”, “b”, “c” and 2 more".
  for (std::size_t i = 0; i < std::min(left_out.size(), NAMED); ++i) text += (i == 0 ? "" : ", ") + curly_quoted(left_out[i]);
  if (left_out.size() > NAMED) text += " and " + std::to_string(left_out.size() - NAMED) + " more";
  return text;
}

}  // namespace

std::optional<std::string> step_preset(EditorState& state, bool next) {
  // Stepping needs a user store even when the next entry is a built-in preset.
  if (!has_user_store(state)) return std::string("No presets yet");
  const std::vector<StepEntry> entries = step_entries(state);
  if (entries.empty()) return std::string("No presets yet");
  const std::size_t n = entries.size();
  const PresetPlace place = state.preset_status().place;
  std::optional<std::size_t> current;
  // The current entry is found by place and name. A sound with no place or no name, or one missing
  // from the list, leaves current empty.
  if (place.kind != PresetPlace::Kind::none && state.preset_status().name) {
    for (std::size_t i = 0; i < n; ++i) {
      if (entries[i].place == place && entries[i].name == *state.preset_status().name) {
        current = i;
        break;
      }
    }
  }
  std::size_t target = next ? 0 : n - 1;
  // Adding n before subtracting keeps the unsigned index from wrapping. With n = 5 and current 0,
  // previous gives (0 + 4) % 5 = 4, and next from 4 gives 0.
  if (current) target = next ? (*current + 1) % n : (*current + n - 1) % n;
  const StepEntry& entry = entries[target];
  const LoadResult text = entry_text(state, entry);
  if (!text) return load_failure_text(entry.name, text.error());
  auto preset = parse_preset(*text);
  if (!preset) return curly_quoted(entry.name) + ": " + preset.error();
  // The listed name wins over the text's own name line.
  preset->name = entry.name;
  apply_preset(state, *preset);
  // apply_preset leaves the place alone, so it is set after the load.
  state.preset_status().place = entry.place;
  return std::nullopt;
}

std::expected<QuickSave, std::string> quick_save(EditorState& state) {
  const PresetPlace place = state.preset_status().place;
  // Only a named sound whose place is a user folder can be saved over. Built-in, imported and Init
  // sounds are not applicable.
  if (place.kind != PresetPlace::Kind::user || !state.preset_status().name) return QuickSave::not_applicable;
  const std::string name = *state.preset_status().name;
  if (auto saved = save_preset(state, name, place.text); !saved) return std::unexpected(saved.error());
  return QuickSave::saved;
}

std::expected<void, std::string> save_preset(EditorState& state, const std::string& name,
                                             const std::optional<std::string>& folder) {
  if (!has_user_store(state)) return std::unexpected(std::string("no presets"));
  // The text is written before the store is borrowed, so the borrow covers only save().
  const std::string text = write_preset(capture_preset(state, name), state.model().table());
  {
    auto store = state.preset_store()->try_borrow();
    // Checked again because the borrow can still fail after has_user_store succeeded.
    if (!store || !**store) return std::unexpected(std::string("no presets"));
    if (auto saved = (**store)->save(PresetRef{name, folder}, text); !saved) return std::unexpected(saved.error());
  }
  // Status changes only after a successful save, once the borrow has ended.
  state.preset_status().name = name;
  state.preset_status().place = PresetPlace::user(folder);
  state.preset_status().modified = false;
  return {};
}

Preset capture_preset(const EditorState& state, const std::string& name) {
  Preset preset{.name = name};
  const auto table = state.model().table();
  preset.params.reserve(table.size());
  // Pairs follow table order, with each value read by table index.
  for (std::uint32_t i = 0; i < table.size(); ++i) preset.params.emplace_back(table[i].id, state.model().value(i));
  if (state.product) {
    preset.product = state.product->name;
    preset.version = state.product->version;
  }
  preset.comment = state.preset_status().comment;
  return preset;
}

std::pair<std::string, std::string> export_current(const EditorState& state) {
  std::string name = state.preset_status().name.value_or("Init");
  std::string text = write_preset(capture_preset(state, name), state.model().table());
  return {std::move(name), std::move(text)};
}

std::string export_file_name(std::string_view stem, std::string_view extension) {
  std::string out;
  for (const char c : stem) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes are checked one at a time. Bytes from 0x80 up, which make up UTF-8 sequences, pass
    // untouched, while ASCII controls, DEL and the listed characters become '_'.
    const bool refused = byte < 0x20 || byte == 0x7f || std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    out += refused ? '_' : c;
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  // A name that is not text would not survive the dialog's wide conversion.
  if (out.empty() || !utf8::is_valid(out)) out = "Init";
  // Windows would open a device for "CON.preset" or "com1.x.preset".
  if (const auto device = device_name_length(out)) out.insert(*device, "_");
  // Example: stem "A/B?." with extension "preset" becomes "A_B_.", then "A_B_", then
  // "A_B_.preset".
  return out + "." + std::string(extension);
}

std::expected<std::string, std::string> import_preset(EditorState& state, std::string_view text,
                                                      std::string_view file_name) {
  auto preset = parse_preset(text);
  if (!preset) return std::unexpected(preset.error());
  // A sound without a name would show a blank bar and save and export nameless.
  if (preset->name.empty()) preset->name = name_of_file(file_name);
  // Compatibility is checked after the file-name fallback and before anything is applied, so a
  // refused preset leaves the sound unchanged.
  if (auto refused = checked_against_product(state, preset->product, preset->version))
    return std::unexpected(*refused);
  apply_preset(state, *preset);
  // An imported sound has no place, so quick_save does not apply and stepping starts from either
  // end.
  state.preset_status().place = PresetPlace{};
  return preset->name;
}

void import_text(EditorState& state, std::string_view text, std::string_view file_name) {
  const auto fail = [&](const std::string& message) { state.set_status("Couldn't import: " + message); };
  // The size check comes first, so an oversized file is refused before it is scanned for valid
  // UTF-8.
  if (text.size() > MAX_PRESET_FILE_BYTES) return fail("file is too large");
  if (!utf8::is_valid(text)) return fail("the file is not valid UTF-8 text");
  // Text that is not a library is imported as a single preset.
  if (!is_library(text)) {
    auto name = import_preset(state, text, file_name);
    if (!name) return fail(name.error());
    return state.set_status("Imported " + curly_quoted(*name));
  }
  auto library = parse_library(text);
  if (!library) return fail(library.error());
  // The whole library is refused when its product or version does not fit.
  if (auto refused = checked_against_product(state, library->product, library->version)) return fail(*refused);
  auto store = state.preset_store() ? state.preset_store()->try_borrow() : std::nullopt;
  if (!store || !**store) return fail("this editor keeps no user presets");
  const ImportReport report = import_library(***store, *library, state.product ? &*state.product : nullptr);
  // The borrow ends before the status is set, keeping it to the store call alone.
  store.reset();
  state.set_status(import_report_text(report));
}

void export_this_preset(EditorState& state) {
  if (!state.preset_io()) return;
  auto [name, text] = export_current(state);
  state.preset_io()->export_file(export_file_name(name, "preset"), text, {});
}

std::optional<std::string> export_user_presets(EditorState& state) {
  LibraryText library;
  if (auto store = state.preset_store() ? state.preset_store()->try_borrow() : std::nullopt; store && **store) {
    // Without a store or a successful borrow, library keeps its default value.
    library = write_library(***store, state.product ? &*state.product : nullptr);
  }
  // When nothing was written, a notice replaces the file, and it also names any unreadable
  // presets.
  if (library.written == 0) {
    std::string notice = "No user presets to export";
    if (!library.left_out.empty()) notice += " (" + left_out_text(library.left_out) + ")";
    return notice;
  }
  // What was left out is said with the file's name once it is written.
  std::string note;
  if (!library.left_out.empty()) {
    // Example: 4 written and 1 left out gives "4 presets; 1 couldn't be read: “x”".
    note = std::to_string(library.written) + " preset" + (library.written == 1 ? "" : "s") + "; " +
           left_out_text(library.left_out);
  }
  if (state.preset_io()) state.preset_io()->export_file("User presets.presetbank", library.text, note);
  return std::nullopt;
}

}  // namespace mosswork
