#pragma once

// The dynamics unit's gain reduction as a bar hanging from the top of its
// control: it jumps to a deeper reduction at once and falls back at 60 dB per
// second; 20 dB fills it.

#include <memory>
#include <optional>

#include "mosswork/editor/live_widgets.h"

namespace korvo {

class GainReductionMeter final : public mosswork::LiveWidget {
 public:
  bool sync(const mosswork::EditorState& state) override;
  void paint(mosswork::raster::PixmapMut target, const mosswork::DesignRect& rect,
             const mosswork::raster::Transform& transform) override;

  // Follows the unit's lowest gain `gain_db` (0 or negative) at `now_ms`; true
  // when the shown reduction moved by 0.05 dB or more.
  bool follow(float gain_db, double now_ms);
  float reduction() const { return reduction_; }

 private:
  std::optional<double> last_time_;
  float reduction_ = 0.0f;
};

std::unique_ptr<mosswork::LiveWidget> new_gr_meter(mosswork::EditorState&);

}  // namespace korvo
