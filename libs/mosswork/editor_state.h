#pragma once

// The editor's state for one plug-in instance, alive whether or not a window is
// open: the parameter model, one binding per faceplate control with the map from
// parameters to the controls that show them, the page shown in each page group,
// the preset status, the status line, the live telemetry, the registries through
// which the product adds widgets and panels, and the GUI end of the bridge with
// the edits-waiting flag the runtime reads to ask the host for a parameter flush.
//
// UI thread only. The runtime keeps it in a single-owner cell and skips (or
// refuses) a call when the cell is in use.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "mosswork-bridge/bridge.h"
#include "mosswork-host-native/preset_io.h"
#include "mosswork-model/model.h"
#include "mosswork/bindings/binding.h"
#include "mosswork/faceplate.h"
#include "mosswork/live/live_state.h"
#include "mosswork/presets.h"
#include "mosswork/presets/preset_text.h"
#include "mosswork/presets/store.h"
#include "mosswork/random/random.h"
#include "support/cell.h"

namespace mosswork {

// A saved editor key and its value.
using EditorKey = std::pair<std::string, std::string>;

class EditorState;
class Overlay;  // mosswork/editor/overlay.h
struct PromptSlotState;  // mosswork/editor/overlay.h
class LiveWidget;

// What an open window offers the editor: the clipboard's text, the native text prompt
// (caption, starting text) that answers once into the slot it returns, and the preset
// file dialogs. Each is unset where the window offers none.
struct WindowServices {
  std::function<std::optional<std::string>()> clipboard;
  std::function<SharedCell<PromptSlotState>(std::string_view caption, std::string_view text)> prompt_host;
  std::shared_ptr<PresetIo> preset_io;
};

// Ten RGBA colours (red in the low byte) the framework's overlays and widgets use.
struct Theme {
  std::uint32_t panel = 0xff1b1818;           // dialog, list, tooltip and browser fill
  std::uint32_t outline = 0x5adcdcdc;         // 1-pixel outlines
  std::uint32_t text = 0xffededed;            // text, caret, a hovered close mark
  std::uint32_t dim_text = 0x60ededed;        // labels, hints, dim rows
  std::uint32_t close_mark = 0xffbab4b4;      // the close mark while not hovered
  std::uint32_t hover = 0x12ffffff;           // hover fill of buttons and rows
  std::uint32_t selection = 0x962e26e2;       // selection and default-button fill
  std::uint32_t attention = 0xff606bff;       // a table row's note
  std::uint32_t scroll_track = 0x0effffff;
  std::uint32_t scroll_thumb = 0x46ffffff;
  friend bool operator==(const Theme&, const Theme&) = default;
};

// Makes the live widget of one control when a view opens.
using WidgetFactory = std::function<std::unique_ptr<LiveWidget>(EditorState&)>;
// Makes the overlay a panel button opens (given the button's control), or nothing.
using PanelFactory = std::function<std::unique_ptr<Overlay>(EditorState&, ControlId)>;

// How a save over the current preset went, when the store took it.
enum class QuickSave { not_applicable, saved };

// Where a Save As starts. The editor asks with its dialog frame alone. The preset browser
// asks with its own rectangle and the user place it shows, which the dialog offers first
// (the preset goes where the musician is looking), and tells a failure the dialog cannot
// show itself (a save over a file the user agreed to replace) in its footer.
struct SaveAsOrigin {
  DesignRect frame;
  PresetPlace shown;                                        // a user place, or none
  std::function<void(std::string message)> report_failure;  // absent: the status line
};

// Where the editor's commands go whose targets live outside the framework (the
// dropdown list, the preset browser and preset actions). A command whose target is
// missing does nothing but say so in the status line.
struct CommandTargets {
  std::function<std::unique_ptr<Overlay>(EditorState&, ControlId control, std::uint32_t param, float ui_scale)>
      open_dropdown;
  // The browser in `frame` (dialog_frame), built over the state's store and factory presets.
  std::function<std::unique_ptr<Overlay>(EditorState&, ControlId asked_by, DesignRect frame)> open_browser;
  std::function<void(EditorState&, bool next)> step;
  // Saves over the current preset and says so in the status line; not applicable when
  // the sound has no user place or name to save over (the caller then opens Save As).
  // A failure answers the store's message and leaves it to the caller to show.
  std::function<std::expected<QuickSave, std::string>(EditorState&)> save;
  // The Save As dialog, or nothing without a user store.
  std::function<std::unique_ptr<Overlay>(EditorState&, const SaveAsOrigin& origin)> save_as;
  std::function<void(EditorState&)> init;
  std::function<void(EditorState&)> random;
  // A dropped or imported preset or library text, and the name of the file it came from.
  std::function<void(EditorState&, std::string text, std::string file_name)> import_text;
};

// Which preset the editor shows, as far as it knows.
struct PresetStatus {
  std::optional<std::string> name;
  std::optional<std::string> comment;
  PresetPlace place;
  bool modified = false;
};

class EditorState {
 public:
  // Builds the model over `table`, binds every control (bind_all), maps each
  // parameter to the controls that show it, takes ownership of the GUI bridge end
  // and shows page 0 of every page group (each sent to the audio side as a
  // setting). A broken description answers its bind-time message and sends
  // nothing. The table must outlive the editor state.
  static std::expected<EditorState, std::string> build(std::span<const ParamSpec> table, Faceplate faceplate,
                                                       Bindings bindings, std::unique_ptr<GuiBridge> bridge);
  // As build, but a broken description gives an editor over the same faceplate without
  // its controls that keeps the message: windows then refuse to open with it, while
  // parameters, saved state and the audio side work as ever.
  static EditorState build_or_keep_fault(std::span<const ParamSpec> table, Faceplate faceplate, Bindings bindings,
                                         std::unique_ptr<GuiBridge> bridge);
  // Why this editor cannot show its faceplate, when it cannot.
  const std::optional<std::string>& build_fault() const noexcept { return build_fault_; }
  // An editor over a faceplate without controls (fatal when it has any).
  EditorState(std::span<const ParamSpec> table, Faceplate faceplate, std::unique_ptr<GuiBridge> bridge);
  EditorState(EditorState&&) noexcept = default;
  EditorState& operator=(EditorState&&) noexcept = default;

  Model& model() noexcept { return model_; }
  const Model& model() const noexcept { return model_; }
  GuiBridge& bridge() noexcept { return *bridge_; }
  const Faceplate& faceplate() const noexcept { return faceplate_; }
  float design_width() const noexcept { return faceplate_.design_width; }
  float design_height() const noexcept { return faceplate_.design_height; }

  // Sends every model event since the last flush that did not come from the
  // host to the audio side, and marks edits waiting when it sent any. The first
  // value sent after a load or save marks the preset modified (not while a
  // preset is loading).
  void flush();
  void flush_edits() { flush(); }

  // --- bindings ---
  std::span<const std::unique_ptr<Binding>> bindings() const noexcept { return bindings_; }
  Binding& binding(ControlId control) { return *bindings_.at(control); }
  // The controls that show a parameter (empty beyond the table).
  std::span<const ControlId> controls_of(std::uint32_t param) const;
  // A read position in the model log for a view that opens now, at the log's end.
  // The view owns it and the flush trims only what both it and the view have read;
  // once the view drops it the log is no longer held for it, so host changes pulled
  // while no window is open do not pile up.
  std::shared_ptr<LogCursor> open_view_cursor();
  void trim_log();

  // --- edits from tables, dialogs and actions (origin GUI), each followed by a flush ---
  bool undo();
  bool redo();
  void reset_param(std::uint32_t param);
  void set_param_normalized(std::uint32_t param, float t);
  void set_param_value(std::uint32_t param, float value);
  void begin_param(std::uint32_t param);
  // One undo group: the setter with a GUI handle, or begin, set, end without one.
  void edit_param(std::uint32_t param, float value,
                  const std::function<void(ModelHandle, float)>& setter = {});
  // Sets a gain so that meter `meter`'s peak pair would read `level_db`; nothing for a
  // meter above 3, a peak that is not a number or at most 0.001, or an unknown parameter.
  void match_gain_to_meter(std::uint64_t meter, std::uint32_t param, float level_db);

  // Asks the runtime for a parameter flush although nothing went through flush (a
  // message sent to the bridge directly).
  void mark_edits_waiting() noexcept { edits_waiting_ = true; }
  // True once edits were sent since the flag was last taken.
  bool edits_waiting() const noexcept { return edits_waiting_; }
  // Answers the flag and clears it.
  bool take_edits_waiting() noexcept { return std::exchange(edits_waiting_, false); }

  // The values the host changed on the audio side, each applied to the model
  // as a single host update; then a flush. Answers how many were applied.
  std::size_t pull_host_changes();

  // One value from the host side (origin host), then a flush.
  void apply_value(std::uint32_t index, float value);
  // A saved state's values: the model takes the whole set (parameters not in it
  // go to their defaults, non-finite values are ignored, the history empties),
  // then a flush; then every model value goes to the audio side at once and
  // edits are marked waiting.
  void apply_values(std::span<const std::pair<std::uint32_t, float>> entries);

  // The keys saved with the plug-in state: "page.{group}" for every page group,
  // then "preset.name", "preset.comment", "preset.place" and "preset.modified"
  // ("1") as far as the editor has them.
  std::vector<EditorKey> save_state_keys() const;

  // Clears the preset status, then applies the saved keys in order. The keys come
  // from outside: unknown keys, pages a group lacks, numbers that do not read, and
  // values that are not UTF-8 or longer than max_key_value_bytes are ignored.
  void restore_state_keys(std::span<const EditorKey> keys);

  // --- pages ---
  // The page shown in page group `group` (an index into the faceplate's groups).
  std::uint16_t current_page(std::size_t group) const { return pages_.at(group); }
  // Shows a page of a group and tells the audio side (setting slot = group index).
  // False (nothing changes) for a group or page the faceplate lacks.
  bool set_page(std::size_t group, std::uint16_t page);
  bool select_page(std::size_t group, std::uint16_t page) { return set_page(group, page); }
  std::span<const std::uint16_t> pages() const noexcept { return pages_; }
  // Set by a page switch; the view takes it to show the new page.
  bool take_pages_changed() noexcept { return std::exchange(pages_changed_, false); }
  bool pages_changed() const noexcept { return pages_changed_; }

  // --- status line ---
  const std::optional<std::string>& status() const noexcept { return status_; }
  void set_status(std::string text) { status_ = std::move(text); }
  void clear_status() noexcept { status_.reset(); }

  // --- registries (a later registration of a control replaces the earlier one) ---
  void set_widget(ControlId control, WidgetFactory factory);
  void add_panel(ControlId control, PanelFactory factory);
  const WidgetFactory* widget_factory(ControlId control) const;
  const PanelFactory* panel_factory(ControlId control) const;
  // Sets a meter control's source; false when the control is not a meter.
  bool bind_meter(ControlId control, MeterSource source) { return live_.bind_meter(control, source); }

  LiveState& live() noexcept { return live_; }
  const LiveState& live() const noexcept { return live_; }
  // One tick's telemetry read.
  void update_live(double now_ms) { live_.update(bridge_->telemetry(), now_ms); }
  // A window opening: what the telemetry gathered while no window was open is dropped.
  void drop_stale_live() { live_.drop_stale(bridge_->telemetry()); }

  Theme theme;
  CommandTargets targets;
  // The time of the last input or tick (ms) and the last known pointer position.
  double now_ms = 0.0;
  bool pointer_inside = false;
  DesignPoint pointer;
  // The random state of seed draws: 0 here, mixed with the clock by every new window.
  std::uint64_t seed = 0;
  // Where the browser and the Save As dialog sit: min(W - 16, 520) by min(H - 16, 320)
  // (520 x 320 for a size that is not a number), centred on whole pixels.
  DesignRect dialog_frame() const;

  // --- presets ---
  const PresetStatus& preset_status() const noexcept { return preset_; }
  PresetStatus& preset_status() noexcept { return preset_; }
  // True while a preset's values are being applied: those edits do not mark it modified.
  bool preset_loading = false;
  // Installs the user preset store and the built-in presets, replacing earlier ones.
  void set_presets(std::unique_ptr<PresetStore> store, std::span<const FactoryPreset> factory);
  const SharedCell<std::unique_ptr<PresetStore>>& preset_store() const noexcept { return store_; }
  std::span<const FactoryPreset> factory_presets() const noexcept { return factory_; }

  // The product's name and version, written into saved presets and checked on import.
  std::optional<ProductInfo> product;
  // The product's random patch for a generator state (advanced in place), the current
  // values and the defaults; without one the Random action uses the framework's own.
  std::function<RandomPatch(std::uint64_t& rng, std::span<const float> current, std::span<const float> defaults)>
      random_generator;
  // The sound category a 25-bit seed's random patch will have, when the product knows.
  std::function<std::uint64_t(std::uint32_t seed)> category_for_seed;
  // The category of the last seed drawn while category_for_seed was set.
  std::optional<std::uint64_t> last_seed_category;
  // The category name of the last random patch; every preset load clears it.
  std::optional<std::string> last_random_category;

  // --- the open window's services ---
  // A window holds the services it offers for as long as it is open, and the editor uses
  // those of the latest window still holding its own: a window opening in place of another
  // takes over as it is built, one that fails to open leaves the other's in place, and a
  // window going away takes only its own services with it.
  void offer_window_services(const std::shared_ptr<const WindowServices>& services);
  // The services in use, or none while no window offers any.
  std::shared_ptr<const WindowServices> window_services() const;
  std::shared_ptr<PresetIo> preset_io() const;

  // The longest restored key value kept (a name or comment is far shorter).
  static constexpr std::size_t MAX_KEY_VALUE_BYTES = 64 * 1024;

 private:
  struct Unchecked {};
  EditorState(Unchecked, std::span<const ParamSpec> table, Faceplate faceplate, Bindings bindings,
              std::unique_ptr<GuiBridge> bridge);
  // A saved place names a factory category only while a built-in preset has it.
  PresetPlace restored_place(std::string_view value) const;

  Model model_;
  std::unique_ptr<GuiBridge> bridge_;
  Faceplate faceplate_;
  std::vector<std::uint16_t> pages_;
  PresetStatus preset_;
  SharedCell<std::unique_ptr<PresetStore>> store_;
  std::span<const FactoryPreset> factory_;
  std::vector<std::weak_ptr<const WindowServices>> window_services_;  // oldest first
  LogCursor flush_cursor_ = 0;
  std::weak_ptr<const LogCursor> view_cursor_;
  bool edits_waiting_ = false;
  bool pages_changed_ = false;
  Bindings bindings_;
  std::vector<std::vector<ControlId>> param_controls_;
  std::optional<std::string> status_;
  std::optional<std::string> build_fault_;
  LiveState live_;
  std::vector<std::pair<ControlId, WidgetFactory>> widgets_;
  std::vector<std::pair<ControlId, PanelFactory>> panels_;
};

}  // namespace mosswork
