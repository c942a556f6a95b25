#pragma once

// korvo-7b's oscilloscope: the newest 1533 samples of the editor's scope
// snapshot, every fourth one, from a rising zero crossing in the oldest quarter
// to the newest sample, drawn as a glowing line over level guides and a centre
// line. It follows the snapshot counter, not time: without new snapshots the
// last trace stays and nothing repaints.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "mosswork/editor/live_widgets.h"
#include "product/live/glow.h"

namespace korvo {

inline constexpr std::size_t scope_decimation = 4;
inline constexpr std::size_t scope_points = 384;  // decimated samples taken per snapshot
inline constexpr std::size_t scope_trigger_limit = scope_points / 4;

class ScopeView final : public mosswork::LiveWidget {
 public:
  bool sync(const mosswork::EditorState& state) override;
  void paint(mosswork::raster::PixmapMut target, const mosswork::DesignRect& rect,
             const mosswork::raster::Transform& transform) override;

  // The samples on display, from the trigger point to the newest.
  const std::vector<float>& shown() const { return shown_; }
  const GlowCache& glow() const { return glow_; }

  // Takes over a snapshot (newest sample last); true when the shown samples
  // changed.
  bool take(std::span<const float> snapshot);

 private:
  std::optional<std::uint64_t> seen_;
  std::vector<float> shown_;
  std::vector<float> decimated_;
  GlowCache glow_;
};

std::unique_ptr<mosswork::LiveWidget> new_scope_view(mosswork::EditorState&);

}  // namespace korvo
