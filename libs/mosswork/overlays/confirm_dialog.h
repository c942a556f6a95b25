#pragma once

// The two-button question: a one-line message, "Cancel" and a button named by the action's
// verb. Only the verb button (or Enter) runs the action; its response is the dialog's.

#include <functional>
#include <optional>
#include <string>

#include "mosswork/editor/overlay.h"
#include "mosswork/widgets/text_handles.h"

namespace mosswork {

// Which dialog button the pointer is over (0 the left one, 1 the right one) and what a
// pointer move onto or off them damages; shared by the dialogs.
struct ButtonHover {
  std::optional<int> hovered;
  // Tracks the pointer over the two buttons of `dialog`.
  Response track(const DesignRect& dialog, float px, float py);
  // The button under a point, if any.
  static std::optional<int> button_at(const DesignRect& dialog, float px, float py);
};

class ConfirmDialog final : public Overlay {
 public:
  using Action = std::function<Response(EditorState& state)>;
  ConfirmDialog(DesignRect rect, std::string message, std::string verb, Action action);

  DesignRect rect() const override { return rect_; }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override;
  CursorKind cursor_at(float x, float y) const override;
  Response event(const InputEvent& input, EditorState& state) override;

  std::optional<int> hovered() const { return hover_.hovered; }

 private:
  ButtonHover hover_;
  std::string message_;
  std::string verb_;
  Action action_;
  TextHandles engine_;
  DesignRect rect_;
};

}  // namespace mosswork
