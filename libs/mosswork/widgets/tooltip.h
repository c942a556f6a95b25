#pragma once

// The box shown for the hovered or dragged control. It takes no input: the view keeps at
// most one and hands it to the compositor's top slot, above every overlay. A text too wide
// for the frame wraps onto a few lines and, beyond them, is cut with "…", so a long preset
// comment never runs off the editor.

#include <optional>
#include <string>
#include <vector>

#include "mosswork-core/compositor.h"
#include "mosswork-core/input.h"
#include "mosswork/widgets/text_handles.h"

namespace mosswork {

class Tooltip final : public OverlayLayer {
 public:
  // At most this many lines of text.
  static constexpr std::size_t MAX_LINES = 4;

  // Lays the box out 4 px below the anchor (the control), or above it when it would not
  // keep 2 px clear of the frame's bottom; centred on the anchor and kept 2 px inside the
  // frame, the left edge winning. `scale` is the UI scale the text is measured at.
  Tooltip(std::string text, const DesignRect& anchor, float frame_width, float frame_height, float scale);

  DesignRect rect() const override { return rect_; }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override;
  std::optional<DesignRect> inner_rect() const override { return std::nullopt; }

  const std::string& text() const { return text_; }
  // The lines drawn, top to bottom.
  const std::vector<std::string>& lines() const { return lines_; }
  // Where the first line starts: x and baseline; each further line is one line height lower.
  DesignPoint origin() const { return origin_; }

 private:
  std::string text_;
  TextHandles engine_;
  std::vector<std::string> lines_;
  DesignRect rect_;
  DesignPoint origin_;
  float line_height_ = 0.0f;
};

}  // namespace mosswork
