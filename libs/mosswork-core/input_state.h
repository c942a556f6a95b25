#pragma once

// The pointer state machine: turns InputEvents into ControlEvents addressed to single
// controls (presses, clicks with a count, drags past a threshold, wheel, hover with a delay,
// keys for the focused control, dropped files). Pure logic over the faceplate's control list:
// it draws nothing and touches no window. UI thread only.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "mosswork-core/faceplate.h"
#include "mosswork-core/input.h"

namespace mosswork {

class InputState {
 public:
  // The editor's values: 400 ms double click, 500 ms hover delay, 3 design units to drag.
  InputState(double double_click_ms = 400.0, double hover_delay_ms = 500.0, float drag_threshold = 3.0f);

  // One input at `time_ms`; the events it causes are appended to `out`.
  void feed(std::span<const Control> controls, const InputEvent& input, double time_ms,
            std::vector<ControlEvent>& out);
  // Once per editor tick: the hover delay fires once per rest.
  void poll_hover(double now_ms, std::vector<ControlEvent>& out);
  // Ends a drag without a target and returns to idle.
  void cancel(std::vector<ControlEvent>& out);
  // The shown page of every page group; hover and focus of controls no longer shown are
  // dropped without events.
  void set_pages(std::span<const std::uint16_t> pages, std::span<const Control> controls);

  std::optional<ControlId> hovered() const { return hovered_; }
  std::optional<ControlId> focused() const { return focus_; }
  // The control held by the left button (pressed or dragging) or by another button.
  std::optional<ControlId> pressed() const;
  bool dragging() const { return phase_.kind == Phase::dragging; }
  const std::vector<std::uint16_t>& pages() const { return pages_; }

 private:
  struct Phase {
    enum Kind : std::uint8_t { idle = 0, pressed = 1, left_pressed = 2, dragging = 3 } kind = idle;
    MouseButton button;                 // pressed
    std::optional<ControlId> control;   // pressed (may be none), left pressed, dragging
    DesignPoint position;               // left pressed: the press; dragging: the last position
    double press_time = 0.0;            // left pressed
  };
  struct LastClick {
    double time = 0.0;
    ControlId control = 0;
    std::uint8_t count = 0;
  };

  // One fed input's context: the controls to hit, its time and where its events go.
  struct Feed {
    std::span<const Control> controls;
    double time;
    std::vector<ControlEvent>& out;
  };

  // One handler per input kind.
  void on(const input::Press& press, const Feed& f);
  void on(const input::Release& release, const Feed& f);
  void on(const input::PointerMove& move, const Feed& f);
  void on(const input::PointerLeft&, const Feed& f);
  void on(const input::Wheel& wheel, const Feed& f);
  void on(const input::Key& key, const Feed& f);
  void on(const input::FocusLost&, const Feed& f);
  void on(const input::FilesDropped& files, const Feed& f);
  void on(const input::Characters& chars, const Feed& f);

  // The left button released on the control it pressed: a click, counted on from the last one.
  void click(ControlId control, const input::Release& release, const Feed& f);
  // A move with the left button down: a drag once the pointer has gone past the threshold.
  void start_drag_past_threshold(const input::PointerMove& move, const Feed& f);
  void set_hover(std::optional<ControlId> control, double time, std::vector<ControlEvent>& out);
  void after_release(std::span<const Control> controls, DesignPoint position, double time,
                     std::vector<ControlEvent>& out);
  std::optional<ControlId> hit(std::span<const Control> controls, DesignPoint p) const;

  std::optional<double> hover_start_;
  std::optional<LastClick> last_click_;
  std::vector<std::uint16_t> pages_;
  Phase phase_;
  double double_click_ms_;
  double hover_delay_ms_;
  float drag_threshold_;
  std::optional<ControlId> hovered_;
  std::optional<ControlId> focus_;
};

}  // namespace mosswork
