/*
 * Turns each faceplate control into one widget, walking the controls in faceplate order so the
 * widget list lines up with the control list. A widget factory the product registered for a
 * control wins over the built-in choice. Scopes, meters and registered widgets are wrapped in a
 * shared cell: an adapter over that cell goes into the widget list, and the cell itself is kept
 * with its control id in the live list. A canvas with no registered factory fails the whole build,
 * and no partial widget list is returned.
 */
#include "mosswork/editor/build_widgets.h"

#include "mosswork/bindings/control_names.h"
#include "mosswork/editor_state.h"
#include "mosswork/widgets/dropdown_widget.h"

namespace mosswork {

std::expected<EditorWidgets, std::string> build_widgets(EditorState& state) {
  EditorWidgets out;
  SkinRasterRegistry skins;  // controls sharing a skin share its decoded images
  const auto add_live = [&](ControlId id, std::unique_ptr<LiveWidget> widget) {
    LiveWidgetCell cell = make_shared_cell<std::unique_ptr<LiveWidget>>(std::move(widget));
    out.widgets.push_back(live_widget_adapter(cell));
    out.live.emplace_back(id, std::move(cell));
  };
  for (const Control& control : state.faceplate().controls) {
    if (const WidgetFactory* factory = state.widget_factory(control.id)) {
      add_live(control.id, (*factory)(state));
      continue;
    }
    switch (control.kind.code) {
      case ControlKindCode::scope:
        add_live(control.id, std::make_unique<ScopeWidget>(state.live().scope_style));
        break;
      case ControlKindCode::meter:
        add_live(control.id, std::make_unique<MeterWidget>(control.id, state.live().meter_style));
        break;
      case ControlKindCode::dropdown: {
        // A dropdown takes its option labels from the first parameter its binding lists; a binding
        // with no parameters, or an index past the end of the table, gives an empty option list
        // rather than an error.
        const auto params = state.bindings()[control.id]->params();
        const auto table = state.model().table();
        out.widgets.push_back(std::make_unique<DropdownWidget>(
            !params.empty() && params[0] < table.size() ? option_labels(table[params[0]]) : std::vector<std::string>{}));
        break;
      }
      case ControlKindCode::canvas:
        return std::unexpected("control \"" + control_label(control) +
                               "\" has nothing to paint it: give it a widget with EditorState::set_widget");
      default:
        out.widgets.push_back(default_widget(control, skins));
        break;
    }
  }
  return out;
}

}  // namespace mosswork
