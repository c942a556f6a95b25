#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "raster/geometry.h"

namespace mosswork::raster {

enum class PathVerb : std::uint8_t { move, line, quad, close };

// An immutable path of moves, lines, quadratic curves and closes, all points finite.
class Path {
 public:
  const std::vector<PathVerb>& verbs() const { return verbs_; }
  const std::vector<Point>& points() const { return points_; }
  // Bounds of every point (control points included).
  Rect bounds() const { return bounds_; }

 private:
  friend class PathBuilder;
  std::vector<PathVerb> verbs_;
  std::vector<Point> points_;
  Rect bounds_;
};

class PathBuilder {
 public:
  void move_to(float x, float y);
  // A line or curve without a current point starts from the last move (or the origin).
  void line_to(float x, float y);
  void quad_to(float cx, float cy, float x, float y);
  void close();
  // A whole circle as its own closed contour. A negative or non-finite radius spoils the path;
  // a zero radius adds nothing.
  void push_circle(float cx, float cy, float r);

  // The path, or nothing when it is empty, holds only moves, or has a non-finite value.
  std::optional<Path> finish();

  static std::optional<Path> from_rect(Rect rect);
  static std::optional<Path> from_circle(float cx, float cy, float r);

 private:
  void inject_move();
  std::vector<PathVerb> verbs_;
  std::vector<Point> points_;
  Point last_move_;
  bool need_move_ = true;
  bool spoiled_ = false;
};

enum class LineCap : std::uint8_t { butt, round };
enum class LineJoin : std::uint8_t { miter, round };

struct Stroke {
  float width = 1.0f;
  float miter_limit = 4.0f;
  LineCap line_cap = LineCap::butt;
  LineJoin line_join = LineJoin::miter;
};

}  // namespace mosswork::raster
