#pragma once

// The one-line box shown for the hovered or dragged control. It takes no input: the view
// keeps at most one and hands it to the compositor's top slot, above every overlay.

#include <optional>
#include <string>

#include "mosswork-core/compositor.h"
#include "mosswork-core/input.h"
#include "mosswork/widgets/text_handles.h"

namespace mosswork {

class Tooltip final : public OverlayLayer {
 public:
  // Lays the box out 4 px below the anchor (the control), or above it when it would not
  // keep 2 px clear of the frame's bottom; centred on the anchor and kept 2 px inside the
  // frame, the left edge winning. `scale` is the UI scale the text is measured at.
  Tooltip(std::string text, const DesignRect& anchor, float frame_width, float frame_height, float scale);

  DesignRect rect() const override { return rect_; }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override;
  std::optional<DesignRect> inner_rect() const override { return std::nullopt; }

  const std::string& text() const { return text_; }
  // Where the text starts: x and baseline.
  DesignPoint origin() const { return origin_; }

 private:
  std::string text_;
  TextHandles engine_;
  DesignRect rect_;
  DesignPoint origin_;
};

}  // namespace mosswork
