#pragma once

// What an editor window shows: the editor's view of one open window. The editor
// framework supplies it (a test view stands in until it does); the window only
// drives it. Everything runs on the UI thread. A view whose editor state is in
// use further up the stack treats the call as if nothing changed (paint renders
// nothing, input and ticks are dropped).

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mosswork-core/compositor.h"
#include "mosswork-core/input.h"
#include "raster/pixmap.h"

namespace mosswork {

class ShellWindow;

class HostedView {
 public:
  virtual ~HostedView() = default;

  // Device pixels per design unit (zoom × window scale); false when the view cannot draw
  // at that scale and keeps its own.
  virtual bool set_scale(float device_scale) = 0;
  // The frame size at the current scale, at least 1 × 1.
  virtual std::pair<std::uint32_t, std::uint32_t> frame_size() const = 0;
  virtual bool has_damage() const = 0;
  // Renders the damaged rectangles into `frame` (frame_size large) and answers them.
  virtual std::vector<PixelRect> paint(raster::PixmapMut frame) = 0;
  virtual void tick(double now_ms) = 0;
  virtual void on_input(const InputEvent& input, double time_ms) = 0;
  virtual CursorKind cursor_at() const = 0;
  // True while an overlay that takes keys is open (keys otherwise go to the host).
  virtual bool overlay_accepts_key() const = 0;
  // Ends a drag in progress without a target (the window is going away).
  virtual void cancel_pointer() = 0;
  virtual void set_corner_label(std::string_view text) = 0;
};

// What a view is built with: the window it lives in (a weak reference, for the
// clipboard and prompt services) and whether it is embedded in a host.
struct ViewContext {
  std::weak_ptr<ShellWindow> window;
  bool embedded = true;
};

using ViewFactory = std::function<std::expected<std::unique_ptr<HostedView>, std::string>(const ViewContext&)>;

}  // namespace mosswork
