/*
 * Implements ProbeView. It builds a compositor over the faceplate's controls, keeps one
 * DisplayState per control, and turns input into control events that change those states. Input
 * from on_input, from hover polling in tick and from cancel_pointer all goes through InputState
 * and then apply. apply logs each event and changes values, pages or looks, and every visible
 * change calls invalidate_control so that only that control is repainted. paint refreshes the
 * hover, press, focus and tab-selection flags of the controls due for painting, renders them and
 * logs the damaged rectangles.
 */
#include "probe_view.h"

#include <charconv>
#include <cmath>
#include <numbers>

#include "mosswork-core/vector_widgets.h"

namespace mosswork::probe {

namespace {

namespace ce = control_event;

std::string time_text(double ms) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, ms);
  return std::string(buffer, r.ptr);
}

// Formats a rect as "x,y WxH", for example "10,20 48x48".
std::string rect_text(const PixelRect& r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" + std::to_string(r.height);
}

// Two vectors with one entry per control; meter_values holds a cell only for meters and null for
// every other kind.
struct Widgets {
  std::vector<std::unique_ptr<Widget>> widgets;
  std::vector<SharedCell<MeterValues>> meter_values;
};

// Default widgets, except meters (which show values this view feeds) and scopes (a sine).
Widgets build_widgets(const Faceplate& faceplate, SkinRasterRegistry& registry) {
  Widgets w;
  // Entries are made in faceplate order, so the widget index and the meter-value index both equal
  // the ControlId.
  for (const Control& c : faceplate.controls) {
    w.meter_values.push_back(nullptr);
    if (c.kind.code == ControlKindCode::meter) {
      w.meter_values.back() = make_shared_cell<MeterValues>();
      w.widgets.push_back(std::make_unique<MeterDisplay>(w.meter_values.back()));
    } else if (c.kind.code == ControlKindCode::scope) {
      auto scope = std::make_unique<ScopeDisplay>();
      // The ring is a sum of two sines with periods of 97 and 13 samples. The scope is shown the
      // 256 samples that start where scope_trigger finds its trigger point.
      std::vector<float> ring(1024);
      for (std::size_t i = 0; i < ring.size(); ++i)
        ring[i] = 0.8f * std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 97.0f) +
                  0.15f * std::sin(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / 13.0f);
      const std::size_t start = scope_trigger(ring, 256, scope->trigger_threshold);
      (*scope->samples->try_borrow())->assign(ring.begin() + static_cast<std::ptrdiff_t>(start),
                                              ring.begin() + static_cast<std::ptrdiff_t>(start + 256));
      scope->centre_line = CentreLine{raster::Color::from_rgba8(255, 255, 255, 40), 1.0f};
      w.widgets.push_back(std::move(scope));
    } else {
      w.widgets.push_back(default_widget(c, registry));
    }
  }
  return w;
}

bool is_value_control(ControlKindCode k) {
  return k == ControlKindCode::knob || k == ControlKindCode::fader || k == ControlKindCode::selector;
}

}  // namespace

ProbeView::ProbeView(const ProbeFaceplate& faceplate)
    : probe_(&faceplate),
      compositor_([&] {
        auto w = build_widgets(faceplate.faceplate, registry_);
        meter_values_ = std::move(w.meter_values);
        return Compositor(faceplate.faceplate, std::move(w.widgets));
      }()),
      backdrop_(faceplate.faceplate.backdrop) {
  // One state, one meter slot and one pair of meter inputs per description line. These line up
  // with the controls by index because build_faceplate makes one control per line, in order.
  const auto& lines = faceplate.description.controls;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    DisplayState s;
    s.value = lines[i].value;
    s.origin = lines[i].origin;
    s.steps = lines[i].steps;
    s.inactive = lines[i].inactive;
    states_.push_back(s);
    // Only meter controls get a MeterState; feed_meter and tick skip every other control.
    meters_.push_back(lines[i].kind == ControlKindCode::meter ? std::optional<MeterState>(MeterState{}) : std::nullopt);
    meter_inputs_.push_back({0.0f, 0.0f});
  }
  // apply repeats this whenever a tab click changes a page.
  input_.set_pages(compositor_.pages(), faceplate.faceplate.controls);
}

// Linear search by identifier; if two controls share a name, the first one wins.
std::optional<ControlId> ProbeView::find(std::string_view name) const {
  const auto& controls = probe_->faceplate.controls;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i].identifier == name) return static_cast<ControlId>(i);
  return std::nullopt;
}

void ProbeView::change_value(ControlId id, float value) {
  DisplayState& s = states_[id];
  // NaN becomes 0, and any other value is clamped to the range 0 to 1.
  float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  // Snaps to the nearest step: with steps 5, a value of 0.6 gives round(2.4) = 2, which becomes
  // 0.5.
  if (s.steps >= 2) v = std::round(v * static_cast<float>(s.steps - 1)) / static_cast<float>(s.steps - 1);
  // An unchanged value returns early, so it causes no repaint and no damage.
  if (v == s.value) return;
  s.value = v;
  compositor_.invalidate_control(id);
}

bool ProbeView::set_value(std::string_view control, float value) {
  const auto id = find(control);
  if (!id) return false;
  change_value(*id, value);
  return true;
}

bool ProbeView::feed_meter(std::string_view control, float peak0, float peak1) {
  const auto id = find(control);
  if (!id || !meters_[*id]) return false;
  // The peaks are only stored here; the next tick feeds them to the meter.
  meter_inputs_[*id] = {peak0, peak1};
  return true;
}

std::vector<PixelRect> ProbeView::paint(raster::PixmapMut frame) {
  const auto& controls = probe_->faceplate.controls;
  compositor_.prepare_damage();
  for (std::size_t i = 0; i < controls.size(); ++i) {
    DisplayState& s = states_[i];
    const auto id = static_cast<ControlId>(i);
    // Flags are refreshed only for controls that are about to be painted. The others keep their
    // old flags but are not drawn this frame.
    if (!compositor_.needs_paint(id)) continue;
    s.hovered = input_.hovered() == id;
    s.pressed = input_.pressed() == id;
    s.focused = input_.focused() == id;
    if (controls[i].kind.code == ControlKindCode::tab) {
      const auto group = find_page_group(probe_->faceplate, controls[i].kind.group);
      // A tab is selected when its group's current page equals the tab's position.
      s.selected = group && compositor_.pages()[*group] == controls[i].kind.position;
    }
  }
  std::vector<PixelRect> rendered = compositor_.render(frame, backdrop_, states_);
  std::string line = time_text(now_) + ":";
  for (const PixelRect& r : rendered) line += " " + rect_text(r);
  // A frame that renders nothing adds no line; other frames log lines such as "250: 10,20 48x48".
  if (!rendered.empty()) damage_log_.push_back(std::move(line));
  return rendered;
}

void ProbeView::tick(double now_ms) {
  now_ = now_ms;
  std::vector<ControlEvent> events;
  input_.poll_hover(now_ms, events);
  for (const ControlEvent& e : events) apply(e);
  for (std::size_t i = 0; i < meters_.size(); ++i) {
    if (!meters_[i]) continue;
    // When the meter reports a change, its new values are written into the shared cell its
    // MeterDisplay was built with, and the control is repainted.
    if (meters_[i]->update(2, meter_inputs_[i][0], meter_inputs_[i][1], now_ms, MeterStyle{})) {
      **meter_values_[i]->try_borrow() = meters_[i]->values();
      compositor_.invalidate_control(static_cast<ControlId>(i));
    }
  }
}

void ProbeView::on_input(const InputEvent& input, double time_ms) {
  now_ = time_ms;
  std::vector<ControlEvent> events;
  input_.feed(probe_->faceplate.controls, input, time_ms, events);
  for (const ControlEvent& e : events) apply(e);
}

void ProbeView::cancel_pointer() {
  std::vector<ControlEvent> events;
  input_.cancel(events);
  for (const ControlEvent& e : events) apply(e);
}

CursorKind ProbeView::cursor_at() const {
  // A pressed control takes precedence over the hovered one.
  const auto id = input_.pressed() ? input_.pressed() : input_.hovered();
  if (!id) return CursorKind::arrow;
  return is_value_control(probe_->faceplate.controls[*id].kind.code) ? CursorKind::resize_vertical : CursorKind::hand;
}

void ProbeView::apply(const ControlEvent& event) {
  // The event is logged before it takes effect, so the transcript also lists events that change
  // nothing.
  transcript_.push_back(time_text(now_) + " " + describe(event));
  const ControlId id = event.control;
  const Control& control = probe_->faceplate.controls[id];
  const ControlKindCode kind = control.kind.code;
  DisplayState& s = states_[id];
  std::visit(
      [&](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ce::Drag>) {
          if (!is_value_control(kind)) return;
          // A knob needs 200 units of drag to cross its full range, and faders and selectors use
          // their slider travel. Dragging down lowers the value, so moving a knob 50 units up (dy
          // = -50) raises it by 0.25.
          const float travel = kind == ControlKindCode::knob ? 200.0f : SliderGeometry::of(control.rect).travel();
          change_value(id, s.value - e.dy / travel);
        } else if constexpr (std::is_same_v<E, ce::Wheel>) {
          // Each unit of wheel dy moves the value by 0.05.
          if (is_value_control(kind)) change_value(id, s.value + 0.05f * e.dy);
        } else if constexpr (std::is_same_v<E, ce::Click>) {
          switch (kind) {
            case ControlKindCode::toggle:
            // Toggles and buttons flip around 0.5, so a three-step toggle at 0.5 goes to 0.
            case ControlKindCode::button: change_value(id, s.value >= 0.5f ? 0.0f : 1.0f); break;
            case ControlKindCode::radio:
              // Every radio in the group is set: 1 for the clicked one and 0 for the rest.
              for (const Control* r : radio_group_controls(probe_->faceplate.controls, control.kind.group))
                change_value(r->id, r->id == id ? 1.0f : 0.0f);
              break;
            case ControlKindCode::tab:
              // Acts only if the tab's position names an existing page. Every tab in the group is
              // then repainted so that the selection moves.
              if (const auto group = find_page_group(probe_->faceplate, control.kind.group);
                  group && control.kind.position < probe_->faceplate.page_groups[*group].pages.size()) {
                compositor_.set_page(*group, control.kind.position);
                input_.set_pages(compositor_.pages(), probe_->faceplate.controls);
                for (const Control* tab : tab_controls(probe_->faceplate, *group)) compositor_.invalidate_control(tab->id);
              }
              break;
            case ControlKindCode::dropdown:
            // Clicks cycle the value through 0, 0.25, 0.5, 0.75 and 1, then back to 0.
            case ControlKindCode::preset: change_value(id, s.value >= 1.0f ? 0.0f : s.value + 0.25f); break;
            default: break;
          }
        } else if constexpr (std::is_same_v<E, ce::HoverEnter> || std::is_same_v<E, ce::HoverLeave> ||
                             std::is_same_v<E, ce::Press> || std::is_same_v<E, ce::Release> ||
                             std::is_same_v<E, ce::DragEnd>) {
          compositor_.invalidate_control(id);  // hover and press looks
        }
      },
      event.kind);
}

}  // namespace mosswork::probe
