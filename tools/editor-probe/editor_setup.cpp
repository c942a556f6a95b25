/*
 * Turns one text description into a ProbeEditor in two passes. The first pass reads the text line
 * by line, takes out the param, presets, factory-presets, bind and source lines, and puts an empty
 * line in place of each, so every faceplate line keeps the line number it had in the file. The
 * faceplate is then built from what is left. Bind lines are resolved to controls by identifier and
 * turned into bindings, and each control left without one gets Unbound. The editor state is built
 * over a fresh bridge, then meter sources are attached, and preset storage with its actions and
 * browser comes last.
 */
#include "editor_setup.h"

#include <filesystem>
#include <map>

#include "product/presets/factory.h"
#include "mosswork/bindings/command_bindings.h"
#include "mosswork/browser/preset_browser.h"
#include "mosswork/preset_actions/install.h"
#include "mosswork/bindings/param_bindings.h"
#include "text_lines.h"

namespace mosswork::probe {
namespace {

// A bind or source line held until the faceplate exists, because only then can its control be
// found; line is the 1-based file line, used in error messages.
struct BindLine {
  std::string control;
  std::vector<std::string> words;  // after the control name
  std::size_t line = 0;
};

// Splits on every comma and keeps empty pieces: "a,,b" gives three strings, "" gives one empty
// string, and a trailing comma gives an empty last label.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    out.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

std::expected<ParamSpec, std::string> parse_param(const std::vector<std::string>& w) {
  ParamSpec spec;
  if (w.size() < 4) return std::unexpected(std::string("param NAME KIND ..."));
  spec.name = w[1];
  spec.decimals = 2;
  // Indexes past the end read as a missing number, so a continuous line with fewer than six words
  // fails the match instead of reading out of range.
  const auto number = [&](std::size_t i) { return i < w.size() ? parse_float(w[i]) : std::nullopt; };
  // The continuous form leaves kind at the ParamSpec default; a seventh word other than "bipolar"
  // is ignored.
  if (w[2] == "continuous" && number(3) && number(4) && number(5)) {
    spec.min = *number(3);
    spec.max = *number(4);
    spec.default_value = *number(5);
    if (w.size() > 6 && w[6] == "bipolar") spec.taper = Taper::bipolar_linear;
  } else if (w[2] == "stepped" && number(4)) {
    spec.kind = ParamKind::stepped;
    spec.labels = split_commas(w[3]);
    // "stepped A,B,C 1" gives three labels, max 2 and default 1; min keeps its ParamSpec default.
    spec.max = static_cast<float>(spec.labels.size() - 1);
    spec.default_value = *number(4);
  } else if (w[2] == "toggle" && number(3)) {
    spec.kind = ParamKind::toggle;
    spec.default_value = *number(3);
  } else {
    return std::unexpected(std::string("param NAME continuous MIN MAX DEFAULT | stepped LABELS DEFAULT | toggle DEFAULT"));
  }
  return spec;
}

// The table is built on the first call; an unknown word gives nullopt.
std::optional<PresetAction> action_named(std::string_view name) {
  static const std::map<std::string_view, PresetAction> actions{
      {"save", PresetAction::save},     {"save-as", PresetAction::save_as},   {"init", PresetAction::init},
      {"random", PresetAction::random}, {"previous", PresetAction::previous}, {"next", PresetAction::next},
      {"browse", PresetAction::browse}};
  const auto found = actions.find(name);
  return found == actions.end() ? std::nullopt : std::optional(found->second);
}

// w holds the words after the control name, with w[0] as the kind. param reads w[1] as a float,
// refuses negatives and truncates, so "2.7" names row 2. Whether that row exists or suits the
// control is left to the editor state's build.
std::expected<std::unique_ptr<Binding>, std::string> make_binding(const std::vector<std::string>& w) {
  const auto param = [&]() -> std::optional<std::uint32_t> {
    if (w.size() < 2) return std::nullopt;
    const auto n = parse_float(w[1]);
    if (!n || *n < 0) return std::nullopt;
    return static_cast<std::uint32_t>(*n);
  };
  const std::string& kind = w.empty() ? std::string() : w[0];
  if (kind == "knob" && param()) return std::make_unique<ParamKnob>(*param());
  if (kind == "fader" && param()) return std::make_unique<ParamFader>(*param());
  if (kind == "toggle" && param()) return std::make_unique<ParamToggle>(*param());
  if (kind == "radio" && param()) return std::make_unique<ParamRadio>(*param());
  // A tab takes its parameter optionally; a missing or invalid one passes nullopt rather than
  // failing.
  if (kind == "tab") return std::make_unique<TabButton>(param());
  if (kind == "panel") return std::make_unique<PanelButton>();
  if (kind == "preset") return std::make_unique<PresetButton>();
  if (kind == "unbound") return std::make_unique<Unbound>();
  // A command takes exactly one known action word; extra words fail.
  if (kind == "command" && w.size() == 2 && action_named(w[1]))
    return std::make_unique<PresetCommand>(*action_named(w[1]));
  return std::unexpected(std::string("bind CONTROL knob|fader|toggle|radio PARAM, tab [PARAM], panel, preset, "
                                     "unbound or command ACTION"));
}

}  // namespace

std::expected<std::unique_ptr<ProbeEditor>, std::string> build_probe_editor(std::string_view text) {
  auto editor = std::make_unique<ProbeEditor>();
  std::string faceplate_text;
  std::vector<BindLine> binds;
  std::vector<BindLine> meters;
  std::optional<std::string> preset_folder;
  bool factory = false;
  std::size_t number = 0;
  std::string_view rest = text;
  // A final line without a newline is still read, and a trailing newline ends the loop without
  // adding an empty line.
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view raw = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    ++number;
    const std::vector<Line> lines = split_lines(raw);
    // Only the first split line's words are used; when split_lines yields nothing, the raw line
    // goes to the faceplate text unchanged.
    const std::vector<std::string> words = lines.empty() ? std::vector<std::string>() : lines[0].words;
    const auto fail = [&](const std::string& why) { return std::unexpected("line " + std::to_string(number) + ": " + why); };
    if (!words.empty() && words[0] == "param") {
      auto spec = parse_param(words);
      if (!spec) return fail(spec.error());
      // A parameter's id is its row in table, in file order, so the first param line is 0: the
      // PARAM number that bind lines use.
      spec->id = static_cast<std::uint32_t>(editor->table.size());
      editor->table.push_back(std::move(*spec));
      // An empty line keeps the faceplate text's line count equal to the file's.
      faceplate_text += "\n";
    } else if (!words.empty() && words[0] == "presets") {
      // A relative folder is refused.
      if (words.size() != 2 || !std::filesystem::path(words[1]).is_absolute()) return fail("presets ABSOLUTE-FOLDER");
      preset_folder = words[1];
      faceplate_text += "\n";
    } else if (!words.empty() && words[0] == "factory-presets") {
      factory = true;
      faceplate_text += "\n";
    } else if (!words.empty() && (words[0] == "bind" || words[0] == "source")) {
      // Both kinds need a control and at least one more word, and they keep their line number for
      // errors found after the faceplate is built.
      if (words.size() < 3) return fail(words[0] + " CONTROL ...");
      (words[0] == "bind" ? binds : meters)
          .push_back(BindLine{words[1], std::vector<std::string>(words.begin() + 2, words.end()), number});
      faceplate_text += "\n";
    } else {
      faceplate_text += std::string(raw) + "\n";
    }
  }
  // Errors from parsing or building the faceplate pass through without a line prefix.
  auto description = parse_description(faceplate_text);
  if (!description) return std::unexpected(description.error());
  auto built = build_faceplate(*description);
  if (!built) return std::unexpected(built.error());
  editor->faceplate = std::move(*built);
  const Faceplate& faceplate = editor->faceplate->faceplate;

  // A linear search by identifier; if identifiers repeat, the first match wins.
  const auto control_named = [&](const std::string& name) -> std::optional<ControlId> {
    for (const Control& c : faceplate.controls)
      if (c.identifier == name) return c.id;
    return std::nullopt;
  };
  // Each control has one slot, indexed by its ControlId; a later bind line for the same control
  // replaces the earlier binding.
  Bindings bindings(faceplate.controls.size());
  for (const BindLine& b : binds) {
    const auto id = control_named(b.control);
    if (!id) return std::unexpected("line " + std::to_string(b.line) + ": no control " + b.control);
    auto binding = make_binding(b.words);
    if (!binding) return std::unexpected("line " + std::to_string(b.line) + ": " + binding.error());
    bindings[*id] = std::move(*binding);
  }
  // Unbound fills each remaining empty slot, so EditorState::build sees a binding for every
  // control.
  for (auto& b : bindings)
    if (!b) b = std::make_unique<Unbound>();

  // The bridge starts from each parameter's default value; its gui end goes into the state and its
  // audio end into link below.
  BridgeEndpoints ends = new_bridge(Model::default_values(editor->table), editor->table.size(), 1024, 0);
  auto state = EditorState::build(editor->table, faceplate, std::move(bindings), std::move(ends.gui));
  if (!state) return std::unexpected(state.error());
  // Meters are bound only now because bind_meter belongs to the built state. For "pair K", K must
  // parse as a non-negative number and is truncated; an unknown control gets the same usage
  // message as a bad source.
  for (const BindLine& m : meters) {
    const auto id = control_named(m.control);
    std::optional<MeterSource> source;
    if (m.words.size() == 1 && m.words[0] == "output") {
      source = MeterSource::output();
    } else if (m.words.size() == 2 && m.words[0] == "pair") {
      if (const auto k = parse_float(m.words[1]); k && *k >= 0)
        source = MeterSource::pair(static_cast<std::uint32_t>(*k));
    }
    if (!id || !source) return std::unexpected("line " + std::to_string(m.line) + ": source CONTROL output | pair K");
    if (!state->bind_meter(*id, *source))
      return std::unexpected("line " + std::to_string(m.line) + ": " + m.control + " is not a meter");
  }
  // Either preset line turns presets on: a folder gives a FolderPresetStore, factory-presets alone
  // gives a MemoryPresetStore, and the factory list is empty unless factory-presets appears.
  if (preset_folder || factory) {
    std::unique_ptr<PresetStore> store;
    if (preset_folder) store = std::make_unique<FolderPresetStore>(*preset_folder);
    else store = std::make_unique<MemoryPresetStore>();
    state->set_presets(std::move(store), factory ? korvo::factory_presets() : std::span<const FactoryPreset>{});
    // The actions and the browser are installed only after set_presets has given the state its
    // store.
    install_preset_actions(*state);
    install_preset_browser(*state);
  }
  // engine stays null, so an editor built from a file has no audio side that plays.
  editor->state = make_shared_cell<EditorState>(std::move(*state));
  editor->link = std::make_unique<Link>(new_link(std::move(ends.audio)));
  return editor;
}

}  // namespace mosswork::probe
