#pragma once

// A window shell that wraps another and records what the editor window does
// through it: timer ticks, frames, presented rectangles, input and prompt answers.

#include <memory>
#include <optional>
#include <vector>

#include "mosswork-host-native/shell.h"

namespace korvo::testing {

struct WindowTrace {
  std::vector<double> ticks;   // window timer deliveries, UI ms
  std::vector<double> frames;  // on_frame calls, UI ms
  struct Present {
    double time_ms = 0.0;
    bool whole = false;
    std::vector<mosswork::PixelRect> rects;
  };
  std::vector<Present> presents;
  // Time from an input event's arrival to the end of the present that follows it (ms),
  // waiting for the frame timer included.
  std::vector<double> input_to_present_ms;
  // The editor's own work for each frame that follows input: handling the events
  // since the previous frame, then rendering and presenting (ms).
  std::vector<double> input_frame_work_ms;
  // A copy of the frame last presented, kept only when asked for (the copy costs time).
  bool keep_last_frame = false;
  std::optional<mosswork::raster::Pixmap> last_frame;
  // Every event the shell delivered and the window's answer.
  std::vector<std::pair<mosswork::ShellEvent, mosswork::EventAnswer>> events;
  // Every answer a native text prompt gave, in order.
  std::vector<std::optional<std::string>> prompt_answers;
};

class TracingShell final : public mosswork::WindowShell {
 public:
  TracingShell(std::unique_ptr<mosswork::WindowShell> inner, std::shared_ptr<WindowTrace> trace)
      : inner_(std::move(inner)), trace_(std::move(trace)) {}
  std::expected<std::shared_ptr<mosswork::ShellWindow>, std::string> open_child(
      mosswork::NativeHandle parent, const mosswork::OpenOptions& options,
      const mosswork::WindowBuilder& builder) override;

 private:
  std::unique_ptr<mosswork::WindowShell> inner_;
  std::shared_ptr<WindowTrace> trace_;
};

}  // namespace korvo::testing
