/*
 * Fills the editor's command targets with lambdas that call the preset actions and report on the
 * status line. It then gives each preset control that has no widget factory a PresetBar.
 */
#include "mosswork/preset_actions/install.h"

#include "mosswork/preset_actions/actions.h"
#include "mosswork/preset_actions/apply.h"
#include "mosswork/preset_actions/preset_bar.h"
#include "mosswork/preset_actions/random_action.h"
#include "mosswork/preset_actions/save_as.h"
#include "support/quoted.h"

namespace mosswork {

void install_preset_actions(EditorState& state) {
  CommandTargets& targets = state.targets;
  // A step that loads nothing reports its reason on the status line.
  targets.step = [](EditorState& s, bool next) {
    if (std::optional<std::string> refused = step_preset(s, next)) s.set_status(std::move(*refused));
  };
  targets.save = [](EditorState& s) {
    const auto saved = quick_save(s);
    // Only a completed save is announced; not-applicable and error results go back to the caller.
    if (saved == QuickSave::saved) s.set_status("Saved " + curly_quoted(s.preset_status().name.value_or("")));
    return saved;
  };
  targets.save_as = [](EditorState& s, const SaveAsOrigin& origin) { return prepare_save_as(s, origin); };
  targets.init = [](EditorState& s) { init_preset(s); };
  targets.random = [](EditorState& s) { random_preset(s); };
  targets.import_text = [](EditorState& s, std::string text, std::string file_name) {
    import_text(s, text, file_name);
  };
  for (const Control& control : state.faceplate().controls) {
    // Controls that already have a factory keep it, so a product's own widget is not replaced.
    if (control.kind.code != ControlKindCode::preset || state.widget_factory(control.id)) continue;
    state.set_widget(control.id, [](EditorState&) { return std::make_unique<PresetBar>(TextEngine::for_thread()); });
  }
}

}  // namespace mosswork
