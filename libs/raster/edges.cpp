// Device-space edges: paths flattened into line segments, each with its winding.

#include <algorithm>
#include <cmath>

#include "raster/internal.h"

namespace mosswork::raster::detail {

namespace {

bool finite_point(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

int sign_of(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

}  // namespace

// Every field returns to its default, but the edge vector keeps its capacity for the next shape.
void EdgeList::clear() {
  std::vector<Edge> kept = std::move(edges_);
  kept.clear();
  *this = EdgeList{};
  edges_ = std::move(kept);
}

void TurnTrace::turn(double ax, double ay, double bx, double by) {
  const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
  // A near-zero cross product, relative to the two lengths, means the segments are collinear.
  // Doubling back (negative dot) still counts as turning both ways.
  if (std::fabs(cross) <= 1e-9 * (std::fabs(ax) + std::fabs(ay)) * (std::fabs(bx) + std::fabs(by))) {
    if (dot < 0.0) both_ways = true;
    return;
  }
  const int s = sign_of(cross);
  if (sign == 0) sign = s;
  if (s != sign) both_ways = true;
}

void TurnTrace::heading(double dy) {
  // Counts changes of vertical direction; horizontal segments are ignored. A triangle that goes
  // down, then up, then closes back down yields two reversals.
  const int s = sign_of(dy);
  if (s == 0) return;
  if (first_heading == 0) first_heading = s;
  if (last_heading != 0 && s != last_heading) ++reversals;
  last_heading = s;
}

// The outline is convex and goes round once only if it turned one way throughout, turned at least
// once, and changed vertical direction exactly twice.
bool TurnTrace::once_round_convex() const { return !both_ways && sign != 0 && reversals == 2; }

void EdgeList::trace(Point a, Point b) {
  // Once the outline has bent both ways or broken off it is not convex, whatever follows.
  if (trace_off_ || turns_.both_ways || !chained_ || (a.x == b.x && a.y == b.y)) return;
  const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
  if (traced_ == 0) {
    first_ = a;
    first_dx_ = dx, first_dy_ = dy;
  } else {
    // A segment that does not start where the previous one ended breaks the chain, and later
    // segments are then ignored.
    if (a.x != last_.x || a.y != last_.y) chained_ = false;
    turns_.turn(prev_dx_, prev_dy_, dx, dy);
  }
  turns_.heading(dy);
  prev_dx_ = dx, prev_dy_ = dy;
  last_ = b;
  ++traced_;
}

void EdgeList::finish_outline() {
  // Only a chained, closed outline of at least three segments with finite points is judged;
  // anything else leaves covers_once_ untouched.
  if (trace_off_ || bad_ || traced_ < 3 || !chained_ || last_.x != first_.x || last_.y != first_.y) return;
  // The closing turn, and the return to the first heading.
  turns_.turn(prev_dx_, prev_dy_, first_dx_, first_dy_);
  turns_.heading(turns_.first_heading);
  covers_once_ = turns_.once_round_convex();
}

void EdgeList::add_line(Point a, Point b) {
  // A non-finite point marks the list bad and adds nothing.
  if (!finite_point(a) || !finite_point(b)) {
    bad_ = true;
    return;
  }
  // Bounds include horizontal segments, even though those add no edge.
  if (!has_bounds_) {
    min_x_ = max_x_ = a.x;
    min_y_ = max_y_ = a.y;
    has_bounds_ = true;
  }
  min_x_ = std::min({min_x_, a.x, b.x});
  max_x_ = std::max({max_x_, a.x, b.x});
  min_y_ = std::min({min_y_, a.y, b.y});
  max_y_ = std::max({max_y_, a.y, b.y});
  trace(a, b);
  // Horizontal segments never cross a scanline, so they carry no winding.
  if (a.y == b.y) return;
  // Edges are stored top to bottom: winding is +1 for a downward segment and -1 for an upward one,
  // which is swapped.
  const std::int32_t winding = a.y < b.y ? 1 : -1;
  if (winding < 0) std::swap(a, b);
  const double dxdy = (double{b.x} - a.x) / (double{b.y} - a.y);
  edges_.push_back({a.x, a.y, b.x, b.y, winding, dxdy, std::min(a.x, b.x), std::max(a.x, b.x)});
}

void EdgeList::add_quad(Point a, Point c, Point b) {
  if (!finite_point(a) || !finite_point(c) || !finite_point(b)) {
    bad_ = true;
    return;
  }
  // Uniform steps: the chord error of a quadratic is |a - 2c + b| / (4 n^2).
  const double dx = double{a.x} - 2.0 * c.x + b.x;
  const double dy = double{a.y} - 2.0 * c.y + b.y;
  const double dd = std::sqrt(dx * dx + dy * dy);
  // Solving the chord error for the tolerance gives the step count. Example: with dd equal to 64
  // times the tolerance, n = ceil(sqrt(16)) = 4. It is clamped to 1..1000.
  const double n_real = std::ceil(std::sqrt(dd / (4.0 * flatten_tolerance)));
  const int n = static_cast<int>(std::clamp(n_real, 1.0, 1000.0));
  Point prev = a;
  for (int i = 1; i <= n; ++i) {
    // The last step ends exactly on b, so float drift cannot open a gap.
    Point p = b;
    if (i < n) {
      const double t = static_cast<double>(i) / n;
      const double u = 1.0 - t;
      p = {static_cast<float>(u * u * a.x + 2.0 * u * t * c.x + t * t * b.x),
           static_cast<float>(u * u * a.y + 2.0 * u * t * c.y + t * t * b.y)};
    }
    add_line(prev, p);
    prev = p;
  }
}

void EdgeList::add_polygon(const std::vector<Point>& points, const Transform& t) {
  // Fewer than three points add nothing. The last point is joined back to the first.
  if (points.size() < 3) return;
  Point first = t.map_point(points[0]);
  Point prev = first;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const Point p = t.map_point(points[i]);
    add_line(prev, p);
    prev = p;
  }
  add_line(prev, first);
}

void path_edges(const Path& path, const Transform& t, EdgeList& out) {
  const auto& pts = path.points();
  std::size_t pi = 0;
  Point start{}, current{};
  bool open = false;
  for (PathVerb verb : path.verbs()) {
    switch (verb) {
      case PathVerb::move:
        // A new move first closes the open contour, so every contour is filled closed. Move and
        // line take one point, quad takes two.
        if (open) out.add_line(current, start);
        start = current = t.map_point(pts[pi++]);
        open = true;
        break;
      case PathVerb::line: {
        const Point p = t.map_point(pts[pi++]);
        out.add_line(current, p);
        current = p;
        break;
      }
      case PathVerb::quad: {
        const Point c = t.map_point(pts[pi++]);
        const Point p = t.map_point(pts[pi++]);
        out.add_quad(current, c, p);
        current = p;
        break;
      }
      case PathVerb::close:
        if (open) out.add_line(current, start);
        current = start;
        open = false;
        break;
    }
  }
  // Closes the final contour if it was left open.
  if (open) out.add_line(current, start);
}

}  // namespace mosswork::raster::detail
