/*
 * Records paths verb by verb, storing one point for each move or line, two for each quad and none
 * for a close, then hands both arrays to an immutable Path. A segment that follows a close gets a
 * move to the closed contour's start, added lazily by inject_move, and a move after a move
 * overwrites the earlier one. finish refuses a spoiled builder, one with no line or quad, or one
 * holding a non-finite point, and always resets the builder, so each builder yields at most one
 * path.
 */
#include "raster/path.h"

#include <algorithm>
#include <cmath>

namespace mosswork::raster {

void PathBuilder::inject_move() {
  // After a close, the next segment starts where the closed contour did.
  if (need_move_ && (verbs_.empty() || verbs_.back() != PathVerb::move)) {
    verbs_.push_back(PathVerb::move);
    points_.push_back(last_move_);
  }
  // Cleared even when a move already ends the verbs, because that move is the start this segment
  // needs.
  need_move_ = false;
}

void PathBuilder::move_to(float x, float y) {
  // A move straight after a move replaces it.
  if (!verbs_.empty() && verbs_.back() == PathVerb::move) {
    // Only the point changes; the verb count stays the same, so verbs and points stay in step.
    points_.back() = {x, y};
  } else {
    verbs_.push_back(PathVerb::move);
    points_.push_back({x, y});
  }
  last_move_ = {x, y};
  need_move_ = false;
}

void PathBuilder::line_to(float x, float y) {
  inject_move();
  verbs_.push_back(PathVerb::line);
  points_.push_back({x, y});
}

void PathBuilder::quad_to(float cx, float cy, float x, float y) {
  inject_move();
  verbs_.push_back(PathVerb::quad);
  points_.push_back({cx, cy});
  points_.push_back({x, y});
}

void PathBuilder::close() {
  // A close right after a move or another close adds no verb, but the next segment still needs a
  // fresh move.
  if (!verbs_.empty() && verbs_.back() != PathVerb::close && verbs_.back() != PathVerb::move) {
    verbs_.push_back(PathVerb::close);
  }
  need_move_ = true;
}

void PathBuilder::push_circle(float cx, float cy, float r) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || r < 0.0f) {
    spoiled_ = true;
    return;
  }
  if (r == 0.0f) return;
  // Sixteen quadratic arcs of 22.5 degrees, control points on the tangents: the radial
  // error stays below 0.02 % of the radius.
  constexpr int arcs = 16;
  constexpr double step = 2.0 * 3.14159265358979323846 / arcs;
  // The control point sits where the tangents at both arc ends meet, at r / cos(half step) from
  // the centre.
  const double control_radius = r / std::cos(step * 0.5);
  move_to(cx + r, cy);
  for (int i = 1; i <= arcs; ++i) {
    const double mid = (i - 0.5) * step;
    const double end = i * step;
    // The last end point is set exactly to the start, so cos and sin rounding cannot leave a gap
    // before the close.
    const float ex = i == arcs ? cx + r : static_cast<float>(cx + r * std::cos(end));
    const float ey = i == arcs ? cy : static_cast<float>(cy + r * std::sin(end));
    quad_to(static_cast<float>(cx + control_radius * std::cos(mid)),
            static_cast<float>(cy + control_radius * std::sin(mid)), ex, ey);
  }
  close();
}

std::optional<Path> PathBuilder::finish() {
  std::optional<Path> result;
  bool has_segment = std::any_of(verbs_.begin(), verbs_.end(),
                                 [](PathVerb v) { return v == PathVerb::line || v == PathVerb::quad; });
  bool finite = std::all_of(points_.begin(), points_.end(),
                            [](Point p) { return std::isfinite(p.x) && std::isfinite(p.y); });
  if (!spoiled_ && has_segment && finite) {
    // A trailing move adds nothing.
    while (!verbs_.empty() && verbs_.back() == PathVerb::move) {
      verbs_.pop_back();
      points_.pop_back();
    }
    float l = points_[0].x, t = points_[0].y, r = l, b = t;
    for (const Point& p : points_) {
      l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    }
    Path path;
    path.verbs_ = std::move(verbs_);
    path.points_ = std::move(points_);
    // Bounds come from every stored point, control points included, so a curve's box can be larger
    // than its ink.
    path.bounds_ = {l, t, r - l, b - t};
    result = std::move(path);
  }
  *this = PathBuilder();
  return result;
}

std::optional<Path> PathBuilder::from_rect(Rect rect) {
  // The negated tests also refuse NaN sizes. The corners follow top-left, top-right, bottom-right,
  // bottom-left.
  if (!(rect.w > 0.0f) || !(rect.h > 0.0f)) return std::nullopt;
  PathBuilder pb;
  pb.move_to(rect.x, rect.y);
  pb.line_to(rect.x + rect.w, rect.y);
  pb.line_to(rect.x + rect.w, rect.y + rect.h);
  pb.line_to(rect.x, rect.y + rect.h);
  pb.close();
  return pb.finish();
}

std::optional<Path> PathBuilder::from_circle(float cx, float cy, float r) {
  PathBuilder pb;
  pb.push_circle(cx, cy, r);
  return pb.finish();
}

}  // namespace mosswork::raster
