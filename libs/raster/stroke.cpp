// Strokes as fills. A contour's stroke is built as the outline of the union of its segment
// bodies, joins and caps: each side's offset line, the join on the outer side of every turn, and
// on the inner side the point where the offset lines cross (or the vertex itself where a
// neighbouring segment is too short to hold that point). Few edges and no overlapping pieces keep
// it cheap to fill; a contour whose segments cannot all be measured falls back to the pieces.

#include <algorithm>
#include <cmath>

#include "raster/internal.h"

namespace mosswork::raster::detail {

namespace {

constexpr double pi = 3.14159265358979323846;

using Contour = StrokeScratch::Contour;

double signed_area(const std::vector<Point>& poly) {
  double sum = 0.0;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    sum += double{poly[j].x} * poly[i].y - double{poly[i].x} * poly[j].y;
  }
  return sum * 0.5;
}

// Flattens the path in user space into polylines: scratch.contours[0, contour_count).
void flatten(const Path& path, float tolerance, StrokeScratch& scratch) {
  auto& contours = scratch.contours;
  std::size_t& count = scratch.contour_count;
  count = 0;
  const auto& pts = path.points();
  std::size_t pi_ = 0;
  Point current{};
  auto push = [&](Point p) {
    auto& c = contours[count - 1].points;
    if (c.empty() || c.back().x != p.x || c.back().y != p.y) c.push_back(p);
  };
  for (PathVerb verb : path.verbs()) {
    switch (verb) {
      case PathVerb::move:
        current = pts[pi_++];
        if (count == contours.size()) contours.emplace_back();
        contours[count].points.clear();
        contours[count].closed = false;
        ++count;
        push(current);
        break;
      case PathVerb::line:
        current = pts[pi_++];
        push(current);
        break;
      case PathVerb::quad: {
        const Point a = current, c = pts[pi_++], b = pts[pi_++];
        const double dx = double{a.x} - 2.0 * c.x + b.x, dy = double{a.y} - 2.0 * c.y + b.y;
        const double n_real = std::ceil(std::sqrt(std::sqrt(dx * dx + dy * dy) / (4.0 * tolerance)));
        const int n = static_cast<int>(std::clamp(n_real, 1.0, 1000.0));
        for (int i = 1; i < n; ++i) {
          const double t = static_cast<double>(i) / n, u = 1.0 - t;
          push({static_cast<float>(u * u * a.x + 2.0 * u * t * c.x + t * t * b.x),
                static_cast<float>(u * u * a.y + 2.0 * u * t * c.y + t * t * b.y)});
        }
        push(b);
        current = b;
        break;
      }
      case PathVerb::close:
        // The builder always starts a new contour with a move after a close.
        if (count > 0) contours[count - 1].closed = true;
        break;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    auto& c = contours[i];
    if (c.closed && c.points.size() > 1 && c.points.back().x == c.points.front().x &&
        c.points.back().y == c.points.front().y) {
      c.points.pop_back();
    }
  }
}

class Stroker {
 public:
  Stroker(const Stroke& stroke, const Transform& t, EdgeList& out, float device_scale, StrokeScratch& scratch)
      : half_(stroke.width * 0.5f),
        poly_(scratch.poly),
        left_(scratch.left),
        right_(scratch.right),
        directions_(scratch.directions),
        trims_(scratch.trims),
        t_(t),
        out_(out) {
    const double limit = std::max(1.0f, std::isfinite(stroke.miter_limit) ? stroke.miter_limit : 1.0f);
    min_miter_dot_ = 2.0 / (limit * limit) - 1.0;
    round_join_ = stroke.line_join == LineJoin::round;
    round_cap_ = stroke.line_cap == LineCap::round;
    // Angular step that keeps round pieces within the flattening tolerance.
    const double r = double{half_} * device_scale;
    const double ratio = r > flatten_tolerance ? 1.0 - flatten_tolerance / r : -1.0;
    arc_step_ = std::clamp(2.0 * std::acos(std::clamp(ratio, -1.0, 1.0)), pi / 256.0, pi / 4.0);
  }

  // Whether the last contour's stroke was built as an outline covering no point twice.
  bool covers_once() const { return covers_once_; }

  void contour(const Contour& c) {
    const auto& p = c.points;
    covers_once_ = false;
    if (p.size() == 1) {
      if (round_cap_) circle(p[0]);
      return;
    }
    if (outline(c)) return;
    // A segment without a direction (too long to measure): the union of every piece instead.
    const std::size_t n = p.size();
    const std::size_t segments = c.closed ? n : n - 1;
    for (std::size_t i = 0; i < segments; ++i) segment(p[i], p[(i + 1) % n]);
    if (c.closed && n >= 2) {
      for (std::size_t i = 0; i < n; ++i) join(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
    } else {
      for (std::size_t i = 1; i + 1 < n; ++i) join(p[i - 1], p[i], p[i + 1]);
      if (round_cap_) {
        circle(p.front());
        circle(p.back());
      }
    }
  }

 private:
  static bool unit(Point a, Point b, double& ux, double& uy) {
    double length;
    return unit(a, b, ux, uy, length);
  }
  static bool unit(Point a, Point b, double& ux, double& uy, double& length) {
    const double dx = double{b.x} - a.x, dy = double{b.y} - a.y;
    length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0.0) || !std::isfinite(length)) return false;
    ux = dx / length, uy = dy / length;
    return true;
  }

  // Adds the polygon gathered in poly_, wound positively (or, for winding -1, negatively).
  void polygon(double winding = 1.0) {
    if (poly_.size() < 3) return;
    if (signed_area(poly_) * winding < 0.0) std::reverse(poly_.begin(), poly_.end());
    out_.add_polygon(poly_, t_);
  }

  Point at(Point p, double dx, double dy) const {
    return {static_cast<float>(p.x + dx), static_cast<float>(p.y + dy)};
  }

  void segment(Point a, Point b) {
    double ux, uy;
    if (!unit(a, b, ux, uy)) return;
    const double nx = -uy * half_, ny = ux * half_;
    poly_.assign({at(a, nx, ny), at(b, nx, ny), at(b, -nx, -ny), at(a, -nx, -ny)});
    polygon();
  }

  void circle(Point c, double winding = 1.0) {
    const int n = std::max(8, static_cast<int>(std::ceil(2.0 * pi / arc_step_)));
    poly_.clear();
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * pi * i / n;
      poly_.push_back(at(c, half_ * std::cos(a), half_ * std::sin(a)));
    }
    polygon(winding);
  }

  void join(Point prev, Point p, Point next) {
    double d0x, d0y, d1x, d1y;
    if (!unit(prev, p, d0x, d0y) || !unit(p, next, d1x, d1y)) return;
    const Turn turn = turn_between(d0x, d0y, d1x, d1y);
    if (turn.straight) return;  // the segments already meet
    poly_.assign({p});
    outer_join(p, turn, poly_);
    polygon();
  }

  // A vertex where direction (ax, ay) turns into (bx, by): the offsets of the two directions on
  // the outer side (against the turn), and the turn's sine and cosine.
  struct Turn {
    bool straight;
    double side;  // +1: the outer side is the left one, the normal (-y, x)
    double ax, ay, bx, by;
    double cross, dot;
  };

  Turn turn_between(double ax, double ay, double bx, double by) const {
    const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
    // A full reversal bulges forwards, on the right.
    const double side = cross >= 0.0 ? -1.0 : 1.0;
    return {cross == 0.0 && dot > 0.0, side, side * -ay * half_, side * ax * half_, side * -by * half_, side * bx * half_,
            cross, dot};
  }

  // Appends the outer side of a turn at p: the first direction's offset, the join (round arc
  // or miter corner; a bevel adds nothing between), the second direction's offset.
  void outer_join(Point p, const Turn& t, std::vector<Point>& out) const {
    out.push_back(at(p, t.ax, t.ay));
    if (round_join_) {
      const double sweep = t.cross == 0.0 ? pi : std::atan2(t.cross, t.dot);
      const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / arc_step_)));
      const double start = std::atan2(t.ay, t.ax);
      for (int i = 1; i < steps; ++i) {
        const double angle = start + sweep * i / steps;
        out.push_back(at(p, half_ * std::cos(angle), half_ * std::sin(angle)));
      }
    } else if (t.dot >= min_miter_dot_) {
      // Normals' bisector, lengthened to reach the corner of the offset lines.
      const double scale = 1.0 / (1.0 + t.dot);
      out.push_back(at(p, (t.ax + t.bx) * scale, (t.ay + t.by) * scale));
    }
    out.push_back(at(p, t.bx, t.by));
  }

  using Direction = StrokeScratch::Direction;

  // The stroke of a contour as the outline of the union of its pieces: an open contour is one
  // loop (left side forwards, end cap, right side backwards, start cap), a closed one two loops
  // wound against each other. At every turn the outer side takes the join; the inner side goes
  // through the point where the offset lines cross, or, where a neighbouring segment is too short
  // to reach that point, through the vertex itself. Few edges and no overlapping pieces make it
  // far cheaper to rasterise than the pieces, for the same area.
  bool outline(const Contour& c) {
    covers_once_ = false;
    const auto& p = c.points;
    const std::size_t n = p.size();
    if (c.closed && n < 3) return false;
    const std::size_t segments = c.closed ? n : n - 1;
    directions_.resize(segments);
    for (std::size_t i = 0; i < segments; ++i) {
      Direction& d = directions_[i];
      if (!unit(p[i], p[(i + 1) % n], d.x, d.y, d.length)) return false;
    }
    // How far along each neighbouring segment the inner offset lines cross, per vertex (0 where
    // the contour does not turn or ends, infinite at a reversal).
    trims_.assign(n, 0.0);
    const std::size_t first = c.closed ? 0 : 1, last = c.closed ? n : n - 1;
    TurnTrace turns;
    for (std::size_t i = first; i < last; ++i) {
      const Direction& a = directions_[(i + segments - 1) % segments];
      const Direction& b = directions_[i % segments];
      const double cross = a.x * b.y - a.y * b.x, dot = a.x * b.x + a.y * b.y;
      trims_[i] = dot > -1.0 + 1e-9 ? half_ * std::fabs(cross) / (1.0 + dot) : INFINITY;
      turns.turn(a.x, a.y, b.x, b.y);
    }
    for (std::size_t i = 0; i < segments; ++i) turns.heading(directions_[i].y);
    // Whether every inner side met at the offset lines' crossing: the path bends nowhere
    // tighter than its half width.
    bool all_inner_crossings = true;
    left_.clear();
    right_.clear();
    if (!c.closed) {
      const Direction& d = directions_.front();
      left_.push_back(at(p[0], -d.y * half_, d.x * half_));
      right_.push_back(at(p[0], d.y * half_, -d.x * half_));
    }
    for (std::size_t i = first; i < last; ++i) {
      const std::size_t in = (i + segments - 1) % segments, out = i % segments;
      // Past the crossing each segment's inner corner sticks out half * sin(turn) along the
      // other; the crossing holds only where the other segment, less its own far trim, covers it.
      const double reach = std::fabs(directions_[in].x * directions_[out].y - directions_[in].y * directions_[out].x) * half_;
      const double before = trims_[(i + n - 1) % n], after = trims_[(i + 1) % n];
      const bool inner_crossing = std::max(reach, trims_[i]) + before <= directions_[in].length &&
                                  std::max(reach, trims_[i]) + after <= directions_[out].length;
      all_inner_crossings = all_inner_crossings && inner_crossing;
      turn(p[i], directions_[in], directions_[out], inner_crossing);
    }
    if (!c.closed) {
      const Direction& d = directions_.back();
      left_.push_back(at(p[n - 1], -d.y * half_, d.x * half_));
      right_.push_back(at(p[n - 1], d.y * half_, -d.x * half_));
      poly_.assign(left_.begin(), left_.end());
      if (round_cap_) half_turn(p[n - 1], d.x, d.y);
      poly_.insert(poly_.end(), right_.rbegin(), right_.rend());
      if (round_cap_) half_turn(p[0], -directions_.front().x, -directions_.front().y);
      out_.add_polygon(poly_, t_);
      // Closed by the chord from its end back to its start, a path bending one way only is a
      // convex polygon when its heading goes down and up once; if, besides, every inner side
      // met at the offset lines' crossing (the path bends nowhere tighter than its half width)
      // and the ends lie well apart, the outline covers no point twice.
      double length = 0.0;
      for (const Direction& d : directions_) length += d.length;
      Direction chord{};
      const bool chord_measured = unit(p[n - 1], p[0], chord.x, chord.y);
      if (chord_measured) {
        turns.turn(directions_.back().x, directions_.back().y, chord.x, chord.y);
        turns.turn(chord.x, chord.y, directions_.front().x, directions_.front().y);
        turns.heading(chord.y);
      }
      turns.heading(turns.first_heading);
      // A straight path's outline is a rectangle with its caps: convex, and the union of the
      // discs along it, so no extra disc is needed either.
      const bool straight = !turns.both_ways && turns.sign == 0;
      covers_once_ = straight || (chord_measured && all_inner_crossings && turns.once_round_convex() &&
                                  std::hypot(double{p[0].x} - p[n - 1].x, double{p[0].y} - p[n - 1].y) >= 3.0 * half_ &&
                                  length >= 2.0 * half_);
      // A round cap is the whole disc at the end. Its back half lies inside the end segment,
      // unless that segment is shorter than the half width; then inside the segments before it
      // too when the path bends gently (as just established); otherwise the disc is added, wound
      // as the outline is (negatively), so that the two add up rather than cancel.
      if (round_cap_ && !covers_once_ && directions_.back().length < half_) circle(p[n - 1], -1.0);
      if (round_cap_ && !covers_once_ && directions_.front().length < half_) circle(p[0], -1.0);
    } else {
      out_.add_polygon(left_, t_);
      poly_.assign(right_.rbegin(), right_.rend());
      out_.add_polygon(poly_, t_);
      // A closed path bending one way round once, nowhere tighter than its half width: the
      // outer loop lies round the inner one and the band between them is covered once.
      turns.heading(turns.first_heading);
      covers_once_ = all_inner_crossings && turns.once_round_convex();
    }
    return true;
  }

  // Both sides' points at a vertex where direction a turns into direction b.
  void turn(Point p, const Direction& a, const Direction& b, bool inner_crossing) {
    const Turn t = turn_between(a.x, a.y, b.x, b.y);
    if (t.straight) return;
    std::vector<Point>& outer = t.side > 0.0 ? left_ : right_;
    std::vector<Point>& inner = t.side > 0.0 ? right_ : left_;
    outer_join(p, t, outer);
    if (inner_crossing) {
      const double scale = 1.0 / (1.0 + t.dot);
      inner.push_back(at(p, -(t.ax + t.bx) * scale, -(t.ay + t.by) * scale));
    } else {
      inner.push_back(at(p, -t.ax, -t.ay));
      inner.push_back(p);
      inner.push_back(at(p, -t.bx, -t.by));
    }
  }

  // A round cap: half a turn from the left side's offset, through the direction (dx, dy), to
  // the right side's, without either end.
  void half_turn(Point p, double dx, double dy) {
    const int steps = std::max(2, static_cast<int>(std::ceil(pi / arc_step_)));
    const double start = std::atan2(dx, -dy);
    for (int i = 1; i < steps; ++i) {
      const double angle = start - pi * i / steps;
      poly_.push_back(at(p, half_ * std::cos(angle), half_ * std::sin(angle)));
    }
  }

  float half_;
  std::vector<Point>& poly_;  // the piece being built
  bool covers_once_ = false;  // the last outline built covers no point twice
  std::vector<Point>& left_;  // an outline's two sides, in the contour's direction
  std::vector<Point>& right_;
  std::vector<Direction>& directions_;
  std::vector<double>& trims_;
  const Transform& t_;
  EdgeList& out_;
  double min_miter_dot_ = 0.0;
  double arc_step_ = pi / 16.0;
  bool round_join_ = false;
  bool round_cap_ = false;
};

}  // namespace

void stroke_edges(const Path& path, const Stroke& stroke, const Transform& t, EdgeList& out, StrokeScratch& scratch) {
  if (!std::isfinite(stroke.width) || !(stroke.width > 0.0f) || !t.is_finite()) return;
  const float scale = t.max_scale();
  if (!(scale > 0.0f) || !std::isfinite(scale)) return;
  const float tolerance = flatten_tolerance / scale;
  out.leave_convexity_to_maker();
  Stroker stroker(stroke, t, out, scale, scratch);
  flatten(path, tolerance, scratch);
  std::size_t stroked = 0;
  for (std::size_t i = 0; i < scratch.contour_count; ++i) {
    const Contour& c = scratch.contours[i];
    if (c.points.empty()) continue;
    stroker.contour(c);
    ++stroked;
  }
  // One contour's outline that covers no point twice can be filled by adding up areas.
  if (stroked == 1 && stroker.covers_once()) out.mark_covers_once();
}

}  // namespace mosswork::raster::detail
