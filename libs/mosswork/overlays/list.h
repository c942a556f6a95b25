#pragma once

// The editor's scrolling list of text rows with a vertical scroll bar: an overlay of its
// own (dropdown options, menus, folder and cell choices) or a part of another overlay that
// forwards input to it. Choosing a row (a release over the row the press landed on, or
// Enter) calls one handler whose answer decides what happens next. Rows are 18 px.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork/editor/overlay.h"
#include "mosswork/widgets/text_handles.h"

namespace mosswork {

// Draws a small picture in front of a row's label.
class RowIcon {
 public:
  virtual ~RowIcon() = default;
  virtual void paint(raster::PixmapMut target, const DesignRect& box, std::size_t row, std::uint32_t colour,
                     const raster::Transform& transform) = 0;
};

class List final : public Overlay {
 public:
  using Choose = std::function<Response(std::size_t row, EditorState& state)>;
  static constexpr float ROW_HEIGHT = 18.0f;

  List(DesignRect rect, std::vector<std::string> items, Choose on_choose);

  // --- what owners set and read ---
  std::optional<std::size_t> selected;
  std::optional<std::size_t> hovered;
  std::optional<std::size_t> pressed;
  std::vector<std::string> items;
  std::vector<std::uint8_t> row_styles;  // 0 normal, 1 dim; rows past its end are normal
  std::shared_ptr<RowIcon> row_icon;
  float scroll = 0.0f;

  // Selects a row and scrolls so that it sits in the middle of the viewport.
  void select_centred(std::size_t row);
  // Scrolls to `to`, kept within the rows.
  void scroll_to(float to) { scroll = clamp_scroll(to); }
  // Scrolls just far enough to show a row whole (as keyboard stepping does).
  void scroll_into_view(std::size_t row);
  void set_rect(const DesignRect& rect) { rect_ = rect; }

  // --- geometry (design pixels) ---
  float viewport() const { return rect_.height - 6.0f; }
  float max_scroll() const { return ROW_HEIGHT * static_cast<float>(items.size()) - viewport(); }
  bool has_bar() const { return max_scroll() > 0.0f; }
  std::optional<std::size_t> row_at(float px, float py) const;
  // The thumb's top and bottom, whole pixels.
  std::pair<float, float> thumb() const;
  bool thumb_dragging() const { return bar_drag_.has_value(); }

  void draw(raster::PixmapMut target, const raster::Transform& transform);

  // --- Overlay ---
  DesignRect rect() const override { return rect_; }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override { draw(target, transform); }
  CursorKind cursor_at(float x, float y) const override;
  Response event(const InputEvent& input, EditorState& state) override;

 private:
  struct BarDrag {
    float grab_y;
    float grab_scroll;
  };
  Response on_press(float px, float py);
  Response on_release(float px, float py, EditorState& state);
  Response on_move(float px, float py);
  Response on_key(KeyCode code, EditorState& state);
  std::optional<DesignRect> visible_row(std::size_t row) const;
  float clamp_scroll(float s) const;

  TextHandles engine_;
  Choose on_choose_;
  DesignRect rect_;
  std::optional<BarDrag> bar_drag_;
};

}  // namespace mosswork
