#include <algorithm>
#include <cmath>

#include "raster/internal.h"
#include "support/convert.h"

namespace mosswork::raster::detail {

namespace {

bool finite_point(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

void EdgeList::add_line(Point a, Point b) {
  if (!finite_point(a) || !finite_point(b)) {
    bad_ = true;
    return;
  }
  if (!has_bounds_) {
    min_x_ = max_x_ = a.x;
    min_y_ = max_y_ = a.y;
    has_bounds_ = true;
  }
  min_x_ = std::min({min_x_, a.x, b.x});
  max_x_ = std::max({max_x_, a.x, b.x});
  min_y_ = std::min({min_y_, a.y, b.y});
  max_y_ = std::max({max_y_, a.y, b.y});
  if (a.y == b.y) return;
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
  const double n_real = std::ceil(std::sqrt(dd / (4.0 * flatten_tolerance)));
  const int n = static_cast<int>(std::clamp(n_real, 1.0, 1000.0));
  Point prev = a;
  for (int i = 1; i <= n; ++i) {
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
  if (open) out.add_line(current, start);
}

CoverageScanner::CoverageScanner(const EdgeList& edges, IntRect clip, bool anti_alias)
    : edges_(edges.edges()), clip_(clip), anti_alias_(anti_alias) {
  top_ = std::max(clip.top, saturating_floor<std::int32_t>(edges.min_y()));
  // In 64 bits: an edge at the saturated limit plus one row would overflow.
  bottom_ = static_cast<std::int32_t>(
      std::min<std::int64_t>(clip.bottom, std::int64_t{saturating_cast<std::int32_t>(std::ceil(edges.max_y()))} + 1));
  if (bottom_ < top_) bottom_ = top_;
  order_.resize(edges_.size());
  for (std::uint32_t i = 0; i < order_.size(); ++i) order_[i] = i;
  std::sort(order_.begin(), order_.end(),
            [this](std::uint32_t a, std::uint32_t b) { return edges_[a].y0 < edges_[b].y0; });
  const std::size_t width = static_cast<std::size_t>(clip.right - clip.left);
  area_.assign(width + 2, 0.0f);
  delta_.assign(width + 2, 0.0f);
  cover_.assign(width + 1, 0);
}

void CoverageScanner::add_span(float xa, float xb, float weight) {
  const float width = static_cast<float>(clip_.right - clip_.left);
  xa -= static_cast<float>(clip_.left);
  xb -= static_cast<float>(clip_.left);
  if (xa < 0.0f) xa = 0.0f;
  if (xb > width) xb = width;
  if (!(xb > xa)) return;
  const std::int32_t w = clip_.right - clip_.left;
  if (!anti_alias_) {
    // Pixels whose centres lie inside the span.
    const std::int32_t ia = std::clamp(static_cast<std::int32_t>(std::ceil(xa - 0.5f)), 0, w);
    const std::int32_t ib = std::clamp(static_cast<std::int32_t>(std::ceil(xb - 0.5f)), 0, w);
    if (ib <= ia) return;
    delta_[ia] += 1.0f;
    delta_[ib] -= 1.0f;
    row_min_ = std::min(row_min_, ia);
    row_max_ = std::max(row_max_, ib - 1);
    return;
  }
  const std::int32_t ia = std::min(static_cast<std::int32_t>(xa), w - 1);
  const std::int32_t ib = std::min(static_cast<std::int32_t>(xb), w);
  if (ia == ib) {
    area_[ia] += (xb - xa) * weight;
  } else {
    area_[ia] += (static_cast<float>(ia + 1) - xa) * weight;
    delta_[ia + 1] += weight;
    delta_[ib] -= weight;
    if (ib < w) area_[ib] += (xb - static_cast<float>(ib)) * weight;
  }
  row_min_ = std::min(row_min_, ia);
  row_max_ = std::max(row_max_, std::min(ib, w - 1));
}

bool CoverageScanner::scan_row(std::int32_t y, std::int32_t& x0, std::int32_t& x1) {
  row_min_ = clip_.right - clip_.left;
  row_max_ = -1;
  const int rows = anti_alias_ ? sub_rows : 1;
  const float weight = 1.0f / static_cast<float>(rows);
  for (int i = 0; i < rows; ++i) {
    const float sy = static_cast<float>(y) + (static_cast<float>(i) + 0.5f) * weight;
    std::size_t added = 0;
    while (next_ < order_.size() && edges_[order_[next_]].y0 <= sy) {
      active_.push_back(order_[next_++]);
      ++added;
    }
    // Drop finished edges, keeping the order of the rest (sorted by x at the previous sample
    // row, so the sort below has little to do).
    std::size_t kept = 0;
    for (std::size_t k = 0; k < active_.size(); ++k) {
      if (edges_[active_[k]].y1 > sy) active_[kept++] = active_[k];
    }
    active_.resize(kept);
    if (kept < 2) continue;
    crossings_.clear();
    for (const std::uint32_t index : active_) {
      const Edge& e = edges_[index];
      const double x = e.x0 + (double{sy} - e.y0) * e.dxdy;
      crossings_.push_back({std::clamp(static_cast<float>(x), e.xmin, e.xmax), index});
    }
    if (added > 16) {
      std::sort(crossings_.begin(), crossings_.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    } else {
      // Insertion sort: nearly sorted already.
      for (std::size_t k = 1; k < crossings_.size(); ++k) {
        const Crossing c = crossings_[k];
        std::size_t j = k;
        while (j > 0 && crossings_[j - 1].x > c.x) {
          crossings_[j] = crossings_[j - 1];
          --j;
        }
        crossings_[j] = c;
      }
    }
    for (std::size_t k = 0; k < crossings_.size(); ++k) active_[k] = crossings_[k].edge;
    std::int32_t winding = 0;
    float start = 0.0f;
    for (const Crossing& c : crossings_) {
      const float x = c.x;
      const std::int32_t before = winding;
      winding += edges_[c.edge].winding;
      if (before == 0 && winding != 0) {
        start = x;
      } else if (before != 0 && winding == 0) {
        add_span(start, x, weight);
      }
    }
  }
  if (row_max_ < row_min_) return false;
  float running = 0.0f;
  bool any = false;
  for (std::int32_t x = row_min_; x <= row_max_; ++x) {
    running += delta_[x];
    float c = area_[x] + running;
    std::uint8_t byte = 0;
    if (c >= 1.0f) {
      byte = 255;
    } else if (c > 0.0f) {
      byte = static_cast<std::uint8_t>(c * 255.0f + 0.5f);
    }
    cover_[x] = byte;
    any = any || byte != 0;
    area_[x] = 0.0f;
    delta_[x] = 0.0f;
  }
  delta_[row_max_ + 1] = 0.0f;
  x0 = clip_.left + row_min_;
  x1 = clip_.left + row_max_ + 1;
  return any;
}

}  // namespace mosswork::raster::detail
