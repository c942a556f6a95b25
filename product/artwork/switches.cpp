/*
 * Draws the key, rocker and tab pictures that serve as skin frames, each built from filled,
 * stroked and shadowed paths in design units on a canvas the caller supplies. Keys get a lit or
 * dark LED from the local led helper. The rocker splits its plate into two halves, sinks one and
 * raises the other, and draws its own lamp on the sunken half. Each drawing depends only on its
 * size and its on or shown flag.
 */
#include "product/artwork/frames.h"

namespace korvo::artwork {

namespace {

// When lit, it draws a blue glow, the accent disc and a small highlight shifted up and left. When
// dark, it draws a dark disc with an inner shadow and a faint ring just outside it.
void led(Canvas& c, float cx, float cy, float r, bool on) {
  if (on) {
    c.drop_shadow(circle(cx, cy, r), rgb(31, 156, 255, 0.9f), r * 0.8f, 0.0f, 0.0f);
    c.fill(circle(cx, cy, r), palette::ACCENT);
    c.fill(circle(cx - r * 0.25f, cy - r * 0.3f, r * 0.45f), rgb(200, 232, 255, 0.7f));
  } else {
    c.fill(circle(cx, cy, r), palette::LED_OFF);
    c.inner_shadow(circle(cx, cy, r), rgb(0, 0, 0, 0.8f), r * 0.5f, 0.0f, r * 0.4f);
    c.stroke(circle(cx, cy, r + 0.25f), rgb(255, 255, 255, 0.08f), 0.5f);
  }
}

}  // namespace

void draw_key(Canvas& c, float size, bool on) {
  // The outer unit stays clear: neighbouring keys overlap their frames by one unit.
  const Rect key{1.5f, 1.5f, size - 3.0f, size - 3.0f};
  const Path body = rounded_rect(key, 2.5f);
  c.fill_vertical(body, key.y, key.y + key.h, palette::KEY_TOP, palette::KEY_BOTTOM);
  c.stroke(body, rgb(0, 0, 0, 0.75f), 0.8f);
  c.line(key.x + 2.0f, key.y + 0.8f, key.x + key.w - 2.0f, key.y + 0.8f, rgb(255, 255, 255, 0.16f), 0.6f);
  // The LED radius is 0.14 of the key size, so a 17-unit key gets about 2.4 units.
  led(c, size / 2.0f, size / 2.0f, size * 0.14f, on);
}

void draw_rocker(Canvas& c, float width, float height, bool upright, bool on) {
  const Rect bezel{0.5f, 0.5f, width - 1.0f, height - 1.0f};
  const Path frame = rounded_rect(bezel, 3.0f);
  c.fill(frame, rgb(14, 14, 16));
  c.stroke(frame, rgb(255, 255, 255, 0.08f), 0.6f);

  const float inset = 2.2f;
  const Rect plate{inset, inset, width - 2.0f * inset, height - 2.0f * inset};
  // The two halves; value 1 presses the top (upright) or the right (lying) half down.
  const bool first_down = on;  // first = top or right
  // Both halves start as the whole plate and are then halved. When upright, second moves down by
  // half the height. When lying, first moves right by half the width, so first is the right half.
  Rect first = plate, second = plate;
  if (upright) {
    first.h = second.h = plate.h / 2.0f;
    second.y = plate.y + plate.h / 2.0f;
  } else {
    first.w = second.w = plate.w / 2.0f;
    first.x = plate.x + plate.w / 2.0f;
  }
  // A sunken half gets a darker gradient and an inner shadow. A raised half gets the key gradient,
  // a highlight line near its top and a dark outline.
  const auto half = [&](const Rect& r, bool down) {
    const Path p = rounded_rect(r, 1.8f);
    if (down) {
      c.fill_vertical(p, r.y, r.y + r.h, rgb(30, 31, 35), rgb(38, 39, 44));
      c.inner_shadow(p, rgb(0, 0, 0, 0.75f), 1.0f, 0.0f, 1.0f);
    } else {
      c.fill_vertical(p, r.y, r.y + r.h, palette::KEY_TOP, palette::KEY_BOTTOM);
      c.line(r.x + 1.5f, r.y + 0.8f, r.x + r.w - 1.5f, r.y + 0.8f, rgb(255, 255, 255, 0.18f), 0.6f);
      c.stroke(p, rgb(0, 0, 0, 0.6f), 0.6f);
    }
  };
  half(first, first_down);
  half(second, !first_down);
  // A lamp on the pressed half says which value is chosen: accent for 1, dark for 0.
  const Rect& pressed = first_down ? first : second;
  // The lamp radius is 0.14 of the pressed half's shorter side, so a half 10 units across gets a
  // 1.4-unit lamp.
  const float lr = std::min(pressed.w, pressed.h) * 0.14f;
  const float lx = pressed.x + pressed.w / 2.0f, ly = pressed.y + pressed.h / 2.0f;
  if (on) {
    c.drop_shadow(circle(lx, ly, lr), rgb(31, 156, 255, 0.9f), lr, 0.0f, 0.0f);
    c.fill(circle(lx, ly, lr), palette::ACCENT);
  } else {
    c.fill(circle(lx, ly, lr), rgb(150, 150, 158, 0.55f));
  }
}

void draw_tab(Canvas& c, std::string_view label, bool shown) {
  // The face is fixed at 91 by 17 units from 0.5, which fills a 92 by 18 frame whatever the label.
  const Rect face{0.5f, 0.5f, 91.0f, 17.0f};
  const Path path = rounded_rect(face, 3.0f);
  c.fill(path, shown ? rgb(255, 255, 255, 0.07f) : rgb(255, 255, 255, 0.025f));
  c.stroke(path, rgb(255, 255, 255, shown ? 0.12f : 0.07f), 0.6f);
  if (shown) c.fill(rounded_rect({12.0f, 15.0f, 68.0f, 2.0f}, 1.0f), palette::ACCENT);
  // The label of a shown tab sits 0.8 units higher, clear of the accent underline at y 15.
  const float baseline = 9.0f + Canvas::cap_height(type::TAB) / 2.0f - (shown ? 0.8f : 0.0f);
  c.text(label, 46.0f + type::TAB_TRACKING / 2.0f, baseline, type::TAB, shown ? palette::TEXT : palette::LEGEND,
         Align::centre, type::TAB_TRACKING);
}

}  // namespace korvo::artwork
