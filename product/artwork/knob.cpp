#include <cmath>
#include <numbers>

#include "product/artwork/frames.h"

namespace korvo::artwork {

namespace {

// The body's outline: a circle whose edge dips 24 times, the grip a finger feels.
Path knurled_outline(float cx, float cy, float r, float depth, float turn) {
  PathBuilder pb;
  constexpr int points = 24 * 16;
  for (int i = 0; i <= points; ++i) {
    const float deg = 360.0f * static_cast<float>(i) / points;
    const float wave = 0.5f + 0.5f * std::cos((deg - turn) * 24.0f * std::numbers::pi_v<float> / 180.0f);
    const auto p = polar(cx, cy, r - depth * (1.0f - wave), deg);
    if (i == 0) pb.move_to(p.x, p.y); else pb.line_to(p.x, p.y);
  }
  pb.close();
  return *pb.finish();
}

}  // namespace

void draw_knob_body(Canvas& c, float size, float turn) {
  const float cx = size / 2.0f, cy = size / 2.0f;
  const float rb = knob_body_radius(size);
  const float rc = rb * 0.72f;
  const float depth = std::max(0.6f, size * 0.018f);

  // Shadow on the plate below, then the knurled skirt lit from the top left.
  c.drop_shadow(circle(cx, cy, rb), rgb(0, 0, 0, 0.7f), 1.1f, 0.0f, 1.2f);
  const Path skirt = knurled_outline(cx, cy, rb, depth, turn);
  c.fill_vertical(skirt, cy - rb, cy + rb, rgb(58, 59, 66), rgb(30, 31, 35));
  for (int k = 0; k < 24; ++k) {
    const float deg = turn + 15.0f * static_cast<float>(k);
    const auto a = polar(cx, cy, rc + 0.6f, deg);
    const auto b = polar(cx, cy, rb - depth * 0.6f, deg);
    c.line(a.x, a.y, b.x, b.y, palette::KNOB_GROOVE, 0.7f);
    // Each ridge catches light by how much it faces the top left.
    const float facing = std::cos((deg + 45.0f) * std::numbers::pi_v<float> / 180.0f);
    if (facing > 0.0f) {
      const auto a2 = polar(cx, cy, rc + 0.6f, deg + 7.5f);
      const auto b2 = polar(cx, cy, rb - depth * 0.6f, deg + 7.5f);
      c.line(a2.x, a2.y, b2.x, b2.y, rgb(255, 255, 255, 0.16f * facing), 0.6f);
    }
  }
  c.stroke(skirt, rgb(0, 0, 0, 0.55f), 0.6f);

  // The matte cap: a soft step down from the skirt, a gradient and a highlight at the top left.
  c.drop_shadow(circle(cx, cy, rc), rgb(0, 0, 0, 0.6f), 0.8f, 0.0f, 0.6f);
  c.fill_vertical(circle(cx, cy, rc), cy - rc, cy + rc, palette::KNOB_CAP_TOP, palette::KNOB_CAP_BOTTOM);
  c.drop_shadow(circle(cx, cy, rc * 0.42f), rgb(255, 255, 255, 0.09f), rc * 0.35f, -rc * 0.28f, -rc * 0.32f);
  c.stroke(circle(cx, cy, rc - 0.3f), rgb(255, 255, 255, 0.07f), 0.6f);
}

void draw_knob_pointer(Canvas& c, float size) {
  const float cx = size / 2.0f, cy = size / 2.0f;
  const float rb = knob_body_radius(size);
  const float inner = rb * 0.22f, outer = rb - 1.0f;
  c.line(cx, cy - inner, cx, cy - outer, rgb(0, 0, 0, 0.45f), 3.2f, true);
  c.line(cx, cy - inner, cx, cy - outer, palette::POINTER, 2.0f, true);
}

}  // namespace korvo::artwork
