/*
 * Connects live widgets to the compositor and implements the meter and scope widgets' sync and
 * paint. The adapter forwards each compositor paint to whatever LiveWidget sits in its shared
 * cell. Each widget's sync copies from the editor state's live data into a cell of its own, and
 * paint reads only that copy, so painting never reads the live state. A borrow that fails skips
 * its step for that call instead of blocking or failing.
 */
#include "mosswork/editor/live_widgets.h"

#include <cstring>

#include "mosswork/editor_state.h"

namespace mosswork {
namespace {

class LiveWidgetAdapter final : public Widget {
 public:
  explicit LiveWidgetAdapter(LiveWidgetCell cell) : cell_(std::move(cell)) {}
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
             const DisplayState& display) override {
    // When the widget's cell is in use elsewhere, this paint draws nothing for the control.
    if (auto widget = cell_->try_borrow()) (**widget)->paint_in_state(target, rect, transform, display);
  }

 private:
  LiveWidgetCell cell_;
};

}  // namespace

std::unique_ptr<Widget> live_widget_adapter(LiveWidgetCell cell) {
  return std::make_unique<LiveWidgetAdapter>(std::move(cell));
}

MeterWidget::MeterWidget(ControlId control, const MeterStyle& style) : control_(control), style_(style) {}

bool MeterWidget::sync(const EditorState& state) {
  const MeterRecord* record = state.live().meter(control_);
  // Nothing to copy when the control has no meter record or its version is the one already copied.
  // copied_version_ starts empty, so the first record seen is always copied.
  if (record == nullptr || copied_version_ == record->version) return false;
  auto levels = levels_->try_borrow();
  // The version stays uncopied when the cell is busy, so the next sync tries again.
  if (!levels) return false;
  **levels = record->shown;
  copied_version_ = record->version;
  return true;
}

void MeterWidget::paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform) {
  if (auto levels = levels_->try_borrow()) paint_meter(**levels, style_, target, rect, transform);
}

ScopeWidget::ScopeWidget(const ScopeStyle& style) {
  display_.trace = style.trace;
  display_.amplitude = style.amplitude;
  display_.trigger_threshold = style.trigger_threshold;
  display_.refresh_interval_ms = style.capture_interval_ms;
}

bool ScopeWidget::sync(const EditorState& state) {
  const LiveState& live = state.live();
  // seen_capture_ starts empty, so the very first sync always gets past this check.
  if (seen_capture_ == live.capture_count) return false;
  auto samples = display_.samples->try_borrow();
  if (!samples) return false;
  const bool first_sync = !seen_capture_;
  seen_capture_ = live.capture_count;
  // Before the first capture the trace is empty; the first sync paints it so.
  if (!live.captured) return first_sync;
  // The shown window starts at the trigger point found in this capture, and the comparison and
  // copy below each read SCOPE_WINDOW_LEN floats from there.
  const std::size_t start = scope_trigger(live.capture, SCOPE_WINDOW_LEN, live.scope_style.trigger_threshold);
  const float* from = live.capture.data() + start;
  // A still signal leaves the trace alone, so nothing repaints.
  if ((*samples)->size() == SCOPE_WINDOW_LEN &&
      std::memcmp((*samples)->data(), from, SCOPE_WINDOW_LEN * sizeof(float)) == 0)
    return false;
  (*samples)->assign(from, from + SCOPE_WINDOW_LEN);
  return true;
}

void ScopeWidget::paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform) {
  if (auto samples = display_.samples->try_borrow()) paint_scope(display_, **samples, target, rect, transform);
}

}  // namespace mosswork
