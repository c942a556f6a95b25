#pragma once

// Widgets that follow the editor state rather than a parameter: each tick's refresh
// asks them whether they changed (sync), and the compositor paints them through an
// adapter that borrows their shared cell. The framework's meter widget copies its
// levels from the live state only when their version moved; its scope widget finds
// the trigger in each new capture and keeps the window that starts there.

#include <memory>
#include <utility>
#include <vector>

#include "mosswork-core/telemetry.h"
#include "mosswork-core/widget.h"
#include "mosswork/live/live_state.h"
#include "support/cell.h"

namespace mosswork {

class EditorState;

// The samples the framework's scope widget shows from each capture.
inline constexpr std::size_t SCOPE_WINDOW_LEN = 1024;

class LiveWidget {
 public:
  virtual ~LiveWidget() = default;
  // True when what the widget shows changed since the last sync.
  virtual bool sync(const EditorState& state) = 0;
  virtual void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform) = 0;
  // For widgets that show hover or press: the control's display state too.
  virtual void paint_in_state(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
                              const DisplayState&) {
    paint(target, rect, transform);
  }
};

using LiveWidgetCell = SharedCell<std::unique_ptr<LiveWidget>>;

// The compositor's widget for a live widget (draws no inactive look of its own).
std::unique_ptr<Widget> live_widget_adapter(LiveWidgetCell cell);

class MeterWidget final : public LiveWidget {
 public:
  MeterWidget(ControlId control, const MeterStyle& style);
  bool sync(const EditorState& state) override;
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform) override;
  const SharedCell<MeterValues>& levels() const { return levels_; }

 private:
  ControlId control_;
  MeterStyle style_;
  SharedCell<MeterValues> levels_ = make_shared_cell<MeterValues>();
  std::optional<std::uint64_t> copied_version_;
};

class ScopeWidget final : public LiveWidget {
 public:
  explicit ScopeWidget(const ScopeStyle& style);
  bool sync(const EditorState& state) override;
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform) override;
  const SharedCell<std::vector<float>>& samples() const { return display_.samples; }

 private:
  ScopeDisplay display_;
  std::optional<std::uint64_t> seen_capture_;
};

}  // namespace mosswork
