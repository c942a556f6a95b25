/*
 * Implements the shared drawing parts the pages use: surfaces (face, plates, wells, scope screen,
 * action buttons), text (titles with a trailing rule, legends, control labels) and scales for
 * faders and knobs. Positions come from a Control's rectangle in design units. Hairline widths are
 * divided by c.scale() so they stay device-pixel thin at any output scale. Fader scales and fader
 * value legends share fader_value_y, and knob ticks, knob legends and wave pictures share
 * knob_angle and the ring radii, so marks and labels for one control land at matching heights or
 * angles. param_labels reads the parameter table and stops the program on a bad index or an
 * unlabelled parameter.
 */
#include "product/artwork/page_kit.h"

#include <algorithm>
#include <cmath>

#include "product/artwork/frames.h"
#include "product/params/param_table.h"
#include "support/fatal.h"

namespace korvo::artwork {

void draw_face(Canvas& c, float width, float height) {
  // A corner radius of 0 makes the path a plain rectangle; the gradient runs from the top edge
  // down to `height`.
  c.fill_vertical(rounded_rect({0, 0, width, height}, 0.0f), 0.0f, height, palette::FACE_TOP, palette::FACE_BOTTOM);
}

void draw_plate(Canvas& c, Rect r) {
  const Path path = rounded_rect(r, 4.0f);
  // The shadow goes first so the plate's fill is painted over it.
  c.drop_shadow(path, rgb(0, 0, 0, 0.45f), 2.0f, 0.0f, 1.0f);
  c.fill_vertical(path, r.y, r.y + r.h, palette::PLATE_TOP, palette::PLATE_BOTTOM);
  // The edge stroke is inset 0.3 on each side with radius 3.8, which keeps the 0.6-wide line
  // inside the plate's 4-radius outline.
  c.stroke(rounded_rect({r.x + 0.3f, r.y + 0.3f, r.w - 0.6f, r.h - 0.6f}, 3.8f), palette::PLATE_EDGE, 0.6f);
  // The shine line stops 4 units short of each side, the plate's corner radius, so it does not run
  // across the rounded corners.
  c.line(r.x + 4.0f, r.y + 0.9f, r.x + r.w - 4.0f, r.y + 0.9f, palette::PLATE_SHINE, 0.6f);
}

void draw_title(Canvas& c, std::string_view title, float x, float baseline, float rule_end) {
  c.text(title, x, baseline, type::TITLE, palette::TITLE, Align::left, type::TITLE_TRACKING);
  // The rule starts 7 units past the title's measured width, tracking included.
  const float start = x + c.text_width(title, type::TITLE, type::TITLE_TRACKING) + 7.0f;
  // Rules of 8 units or less are dropped, so a title that nearly fills its plate gets no stub of a
  // rule.
  if (rule_end - start > 8.0f) {
    // The rule sits half a cap height above the baseline, level with the middle of the capitals.
    // It is snapped and moved half a device pixel so its 1/scale width covers one pixel row.
    const float y = c.snap(baseline - Canvas::cap_height(type::TITLE) / 2.0f) + 0.5f / c.scale();
    c.line(start, y, rule_end, y, palette::DIVIDER, 1.0f / c.scale());
  }
}

void draw_legend(Canvas& c, std::string_view s, float x, float baseline, Align align) {
  c.text(s, x, baseline, type::LEGEND, palette::LEGEND, align);
}

namespace {

// The cap is 60% of the control's width, capped at a quarter of its height; e.g. w 20 and h 120
// give min(12, 30) = 12.
float fader_cap(const Control& f) { return std::min(0.6f * f.rect.w, 0.25f * f.rect.h); }

}  // namespace

float fader_value_y(const Control& f, float v) {
  const float cap = fader_cap(f);
  // The cap centre travels h - cap: half a cap below the top at v = 1 and half a cap above the
  // bottom at v = 0. With w 20, h 120 and y 0, v = 1 gives 6 and v = 0 gives 114. The floor of 1
  // keeps the travel positive when the cap is as tall as the control.
  return f.rect.y + cap / 2.0f + (1.0f - v) * std::max(f.rect.h - cap, 1.0f);
}

void draw_fader_scale(Canvas& c, const Control& f, int steps) {
  const float cx = f.rect.x + f.rect.w / 2.0f;
  // Ticks begin 2.5 units beyond half the slot width and end 1 unit inside the control's
  // half-width.
  const float inner = fader_slot_width(f.rect.w) / 2.0f + 2.5f;
  const float outer = f.rect.w / 2.0f - 1.0f;
  for (int i = 0; i < steps; ++i) {
    // A one-step scale puts its single tick at the middle instead of dividing by zero.
    const float v = steps > 1 ? static_cast<float>(i) / static_cast<float>(steps - 1) : 0.5f;
    const float y = c.snap(fader_value_y(f, v)) + 0.5f / c.scale();
    // The ends are major, and so is the middle step when the count is odd: 11 steps make 0, 5 and
    // 10 major, while 10 steps make only 0 and 9 major.
    const bool major = i == 0 || i == steps - 1 || (steps % 2 == 1 && i == steps / 2);
    // Minor ticks are 60% of the full length.
    const float len = major ? outer - inner : (outer - inner) * 0.6f;
    const Color col = major ? palette::MARK_STRONG : palette::MARK;
    // The width is one device pixel per whole unit of scale: 1 unit at scale 1, 0.8 units (one
    // pixel) at 1.25, and 1 unit (two pixels) at 2.
    const float w = 1.0f / c.scale() * std::max(1.0f, std::floor(c.scale()));
    c.line(cx - inner - len, y, cx - inner, y, col, w);
    c.line(cx + inner, y, cx + inner + len, y, col, w);
  }
}

void draw_fader_values(Canvas& c, const Control& f, std::span<const std::string> labels, int every,
                       bool left_side) {
  const int n = static_cast<int>(labels.size());
  for (int i = 0; i < n; ++i) {
    // Keeps every `every`-th label and always the last one; e.g. 8 labels with every 3 draw 0, 3,
    // 6 and 7.
    if (i % every != 0 && i != n - 1) continue;
    const float v = static_cast<float>(i) / static_cast<float>(n - 1);
    // Label i lands where the cap centre sits at i/(n-1). Adding half a cap height to the baseline
    // centres the text on that height.
    const float y = fader_value_y(f, v) + Canvas::cap_height(type::LEGEND) / 2.0f;
    if (left_side) {
      // Left-side legends end 1.5 units left of the control, and right-side ones begin 1.5 units
      // past it.
      draw_legend(c, labels[static_cast<std::size_t>(i)], f.rect.x - 1.5f, y, Align::right);
    } else {
      draw_legend(c, labels[static_cast<std::size_t>(i)], f.rect.x + f.rect.w + 1.5f, y, Align::left);
    }
  }
}

namespace {

// The inner ring sits at 38% of the width plus 1.6, and the outer ring half a unit past the knob's
// edge; e.g. a width of 40 gives 16.8 and 20.5.
float knob_ring_inner(const Control& k) { return k.rect.w * 0.38f + 1.6f; }
float knob_ring_outer(const Control& k) { return k.rect.w * 0.5f + 0.5f; }

}  // namespace

namespace {

void knob_ticks(Canvas& c, const Control& k, int steps, float outer) {
  const float cx = k.rect.x + k.rect.w / 2.0f, cy = k.rect.y + k.rect.h / 2.0f;
  for (int i = 0; i < steps; ++i) {
    // Tick i sits at value i/(steps-1), so the ticks span the whole sweep from knob_angle(0) =
    // -135 to knob_angle(1) = 135.
    const float v = static_cast<float>(i) / static_cast<float>(steps - 1);
    const bool major = i == 0 || i == steps - 1 || (steps % 2 == 1 && i == steps / 2);
    // Minor ticks begin 0.6 further out, so they are shorter than the major ones.
    const float inner = knob_ring_inner(k) + (major ? 0.0f : 0.6f);
    const auto a = polar(cx, cy, inner, knob_angle(v));
    const auto b = polar(cx, cy, outer, knob_angle(v));
    c.line(a.x, a.y, b.x, b.y, major ? palette::MARK_STRONG : palette::MARK, 1.0f);
  }
}

// Knobs with value legends keep their ticks short so the legends sit close and clear of the
// neighbouring controls.
float knob_label_ticks_outer(const Control& k) { return knob_ring_inner(k) + 1.6f; }

}  // namespace

// Plain scales run their ticks all the way to the outer ring.
void draw_knob_scale(Canvas& c, const Control& k, int steps) { knob_ticks(c, k, steps, knob_ring_outer(k)); }

namespace {

// Where a legend centred on a ray at `deg` just clears radius r: its box touches the circle.
mosswork::raster::Point label_centre(float cx, float cy, float r, float deg, float w, float h) {
  // A unit vector along the ray at `deg`.
  const auto dir = polar(0.0f, 0.0f, 1.0f, deg);
  // Push the box out along the ray until its nearest corner region clears r.
  const float extra = std::fabs(dir.x) * w / 2.0f + std::fabs(dir.y) * h / 2.0f;
  return {cx + dir.x * (r + extra), cy + dir.y * (r + extra)};
}

}  // namespace

void draw_knob_values(Canvas& c, const Control& k, std::span<const std::string> labels) {
  const float cx = k.rect.x + k.rect.w / 2.0f, cy = k.rect.y + k.rect.h / 2.0f;
  const int n = static_cast<int>(labels.size());
  // Uses one shortened tick per label, so the ticks and legends share the same angles.
  knob_ticks(c, k, n, knob_label_ticks_outer(k));
  const float ch = Canvas::cap_height(type::LEGEND);
  for (int i = 0; i < n; ++i) {
    const std::string& s = labels[static_cast<std::size_t>(i)];
    const float w = c.text_width(s, type::LEGEND);
    // Each legend clears a circle 1.5 units beyond the short ticks, at the angle for value
    // i/(n-1).
    const auto p = label_centre(cx, cy, knob_label_ticks_outer(k) + 1.5f, knob_angle(static_cast<float>(i) / (n - 1)), w, ch);
    // p is the box centre, so the baseline lies half a cap height below it.
    draw_legend(c, s, p.x, p.y + ch / 2.0f);
  }
}

namespace {

// A small picture of one period of a wave in a box centred at (x, y).
void draw_wave(Canvas& c, Wave wave, float x, float y, float w, float h) {
  PathBuilder pb;
  const float l = x - w / 2.0f, r = x + w / 2.0f, t = y - h / 2.0f, b = y + h / 2.0f;
  switch (wave) {
    case Wave::sine:
      // The sine uses 25 points over one period, starting and ending on the centre line.
      for (int i = 0; i <= 24; ++i) {
        const float u = static_cast<float>(i) / 24.0f;
        const float py = y - std::sin(u * 2.0f * 3.14159265f) * h / 2.0f;
        if (i == 0) pb.move_to(l + u * w, py); else pb.line_to(l + u * w, py);
      }
      break;
    case Wave::triangle:
      pb.move_to(l, y);
      pb.line_to(l + w / 4.0f, t);
      pb.line_to(l + 3.0f * w / 4.0f, b);
      pb.line_to(r, y);
      break;
    case Wave::saw_up:
      pb.move_to(l, b);
      pb.line_to(x, t);
      pb.line_to(x, b);
      pb.line_to(r, t);
      break;
    case Wave::saw_down:
      pb.move_to(l, t);
      pb.line_to(x, b);
      pb.line_to(x, t);
      pb.line_to(r, b);
      break;
    case Wave::pulse:
      pb.move_to(l, b);
      pb.line_to(l, t);
      pb.line_to(l + w * 0.3f, t);
      pb.line_to(l + w * 0.3f, b);
      pb.line_to(r, b);
      pb.line_to(r, t);
      break;
    case Wave::square:
      pb.move_to(l, b);
      pb.line_to(l, t);
      pb.line_to(x, t);
      pb.line_to(x, b);
      pb.line_to(r, b);
      pb.line_to(r, t);
      break;
    case Wave::sample_hold: {
      // Heights of the four held steps, as fractions of the box height measured up from the
      // bottom; each step is w/4 wide.
      const float levels[] = {0.35f, 0.9f, 0.1f, 0.65f};
      for (int i = 0; i < 4; ++i) {
        const float px = l + w * static_cast<float>(i) / 4.0f;
        const float py = b - levels[i] * h;
        if (i == 0) pb.move_to(px, py); else pb.line_to(px, py);
        pb.line_to(px + w / 4.0f, py);
      }
      break;
    }
  }
  // The path is stroked only when the builder produced one.
  if (auto path = pb.finish()) c.stroke(*path, palette::LEGEND, 1.0f, true);
}

}  // namespace

void draw_knob_waves(Canvas& c, const Control& k, std::span<const Wave> waves) {
  const float cx = k.rect.x + k.rect.w / 2.0f, cy = k.rect.y + k.rect.h / 2.0f;
  const int n = static_cast<int>(waves.size());
  // Same placement as the value legends, but with fixed 11 by 6 pictures and 2 units of clearance.
  knob_ticks(c, k, n, knob_label_ticks_outer(k));
  constexpr float w = 11.0f, h = 6.0f;
  for (int i = 0; i < n; ++i) {
    const auto p = label_centre(cx, cy, knob_label_ticks_outer(k) + 2.0f, knob_angle(static_cast<float>(i) / (n - 1)), w, h);
    draw_wave(c, waves[static_cast<std::size_t>(i)], p.x, p.y, w, h);
  }
}

void draw_control_label(Canvas& c, const Control& ctrl, std::string_view s, Side side) {
  const Rect& r = ctrl.rect;
  const float ch = Canvas::cap_height(type::LEGEND);
  switch (side) {
    // Right and left labels are centred vertically with a 2-unit gap. An above label's baseline
    // sits 3.5 units over the top edge. A below label's baseline sits one cap height plus 3 under
    // the bottom edge.
    case Side::right: draw_legend(c, s, r.x + r.w + 2.0f, r.y + r.h / 2.0f + ch / 2.0f, Align::left); break;
    case Side::left: draw_legend(c, s, r.x - 2.0f, r.y + r.h / 2.0f + ch / 2.0f, Align::right); break;
    case Side::above: draw_legend(c, s, r.x + r.w / 2.0f, r.y - 3.5f); break;
    case Side::below: draw_legend(c, s, r.x + r.w / 2.0f, r.y + r.h + 3.0f + ch); break;
  }
}

void draw_action_face(Canvas& c, const Control& a, std::string_view label) {
  // The face is inset half a unit on every side so its stroke stays inside the control's
  // rectangle.
  const Rect r{a.rect.x + 0.5f, a.rect.y + 0.5f, a.rect.w - 1.0f, a.rect.h - 1.0f};
  const Path path = rounded_rect(r, 3.0f);
  c.fill_vertical(path, r.y, r.y + r.h, rgb(44, 45, 51), rgb(36, 37, 42));
  c.stroke(path, rgb(255, 255, 255, 0.13f), 0.7f);
  c.line(r.x + 3.0f, r.y + 0.8f, r.x + r.w - 3.0f, r.y + 0.8f, rgb(255, 255, 255, 0.06f), 0.6f);
  // The baseline is half a button cap height below the centre, which centres the label vertically.
  c.text(label, a.rect.x + a.rect.w / 2.0f, a.rect.y + a.rect.h / 2.0f + Canvas::cap_height(type::BUTTON) / 2.0f,
         type::BUTTON, rgb(237, 237, 237, 0.85f), Align::centre);
}

void draw_scope_screen(Canvas& c, const Control& s) {
  const Rect& r = s.rect;
  // The bezel extends 3 units beyond the screen on every side; its highlight stroke goes 0.4
  // further out.
  const Rect bezel{r.x - 3.0f, r.y - 3.0f, r.w + 6.0f, r.h + 6.0f};
  const Path path = rounded_rect(bezel, 3.5f);
  c.fill(path, rgb(12, 12, 14));
  c.inner_shadow(path, rgb(0, 0, 0, 0.9f), 2.0f, 0.0f, 1.5f);
  c.stroke(rounded_rect({bezel.x - 0.4f, bezel.y - 0.4f, bezel.w + 0.8f, bezel.h + 0.8f}, 3.8f),
           rgb(255, 255, 255, 0.08f), 0.6f);
  // A fine grid: ten divisions across, four down.
  const float hair = 1.0f / c.scale();
  for (int i = 1; i < 16; ++i) {
    const float x = c.snap(r.x + r.w * static_cast<float>(i) / 16.0f) + hair / 2.0f;
    c.line(x, r.y + 1.0f, x, r.y + r.h - 1.0f, rgb(108, 177, 255, 0.06f), hair);
  }
  for (int i = 1; i < 4; ++i) {
    const float y = c.snap(r.y + r.h * static_cast<float>(i) / 4.0f) + hair / 2.0f;
    c.line(r.x + 1.0f, y, r.x + r.w - 1.0f, y, rgb(108, 177, 255, 0.05f), hair);
  }
}

void draw_meter_well(Canvas& c, const Control& m) {
  const Rect& r = m.rect;
  // The well extends 2 units beyond the meter on every side; its outer stroke goes 0.4 further.
  const Rect well{r.x - 2.0f, r.y - 2.0f, r.w + 4.0f, r.h + 4.0f};
  const Path path = rounded_rect(well, 2.5f);
  c.fill(path, rgb(14, 13, 14));
  c.inner_shadow(path, rgb(0, 0, 0, 0.9f), 1.5f, 0.0f, 1.2f);
  c.stroke(rounded_rect({well.x - 0.4f, well.y - 0.4f, well.w + 0.8f, well.h + 0.8f}, 2.8f),
           rgb(255, 255, 255, 0.08f), 0.6f);
}

std::vector<std::string> param_labels(std::uint32_t host_index) {
  const auto table = param_table();
  // A bad host index or a parameter without labels ends the program through fatal, so a returned
  // vector always has at least one label.
  if (host_index >= table.size()) mosswork::fatal("artwork: no such parameter");
  const auto& labels = table[host_index].labels;
  if (labels.empty()) mosswork::fatal("artwork: parameter " + table[host_index].name + " has no labels");
  return {labels.begin(), labels.end()};
}

}  // namespace korvo::artwork
