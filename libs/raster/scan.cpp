// Coverage, row by row. An outline known to cover no point twice (convex, or a stroke its
// maker vouches for) is covered exactly: each edge adds, with its winding, the area to its right,
// pixel by pixel. Any other shape follows the non-zero rule over 16 sample rows per pixel, each
// exact horizontally. Without anti-aliasing a pixel is covered when its centre is.

#include <algorithm>
#include <bit>
#include <cmath>

#include "raster/internal.h"
#include "support/convert.h"

namespace mosswork::raster::detail {

namespace {

// Turns one row's accumulated area and running deltas in [from, to) into coverage bytes and
// clears them for the next row. Returns whether any byte is above zero.
template <bool Magnitude>
bool resolve_row(float* area, float* delta, std::uint8_t* cover, std::int32_t from, std::int32_t to) {
  float running = 0.0f;
  std::uint8_t any = 0;
  for (std::int32_t x = from; x < to; ++x) {
    running += delta[x];
    float c = area[x] + running;
    if constexpr (Magnitude) c = std::fabs(c);
    // Clamped to [0, 1], rounded to the nearest of 256 levels.
    const auto byte = static_cast<std::uint8_t>(std::min(std::max(c, 0.0f), 1.0f) * 255.0f + 0.5f);
    cover[x] = byte;
    any |= byte;
    area[x] = 0.0f;
    delta[x] = 0.0f;
  }
  return any != 0;
}

// A float's bits, as an unsigned number that orders as the float does (for non-NaN values).
std::uint32_t ordered_bits(float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Adds one sample row's spans to a pixel row's area and delta buffers, which hold the
// columns [base, ...) counted from the clip's left edge. Kept in locals so that the scanner's
// inner loop stays in registers.
template <bool AntiAlias>
struct SpanAccumulator {
  float* area;
  float* delta;
  std::int32_t base;
  std::int32_t width;  // of the clip
  float left;          // the clip's left edge
  std::int32_t row_min, row_max;

  [[gnu::always_inline]] void add(float xa, float xb, float weight) {
    const float w_float = static_cast<float>(width);
    xa -= left;
    xb -= left;
    if (xa < 0.0f) xa = 0.0f;
    if (xb > w_float) xb = w_float;
    if (!(xb > xa)) return;
    const std::int32_t w = width;
    const std::int32_t b = base;
    if constexpr (!AntiAlias) {
      // Pixels whose centres lie inside the span.
      const std::int32_t ia = std::clamp(static_cast<std::int32_t>(std::ceil(xa - 0.5f)), 0, w);
      const std::int32_t ib = std::clamp(static_cast<std::int32_t>(std::ceil(xb - 0.5f)), 0, w);
      if (ib <= ia) return;
      delta[ia - b] += 1.0f;
      delta[ib - b] -= 1.0f;
      row_min = std::min(row_min, ia);
      row_max = std::max(row_max, ib - 1);
      return;
    }
    const std::int32_t ia = std::min(static_cast<std::int32_t>(xa), w - 1);
    const std::int32_t ib = std::min(static_cast<std::int32_t>(xb), w);
    if (ia == ib) {
      area[ia - b] += (xb - xa) * weight;
    } else {
      area[ia - b] += (static_cast<float>(ia + 1) - xa) * weight;
      delta[ia + 1 - b] += weight;
      delta[ib - b] -= weight;
      if (ib < w) area[ib - b] += (xb - static_cast<float>(ib)) * weight;
    }
    row_min = std::min(row_min, ia);
    row_max = std::max(row_max, std::min(ib, w - 1));
  }
};

}  // namespace

CoverageScanner::CoverageScanner(const EdgeList& edges, IntRect clip, bool anti_alias, ScanBuffers& buffers)
    : edges_(edges.edges()),
      clip_(clip),
      anti_alias_(anti_alias),
      exact_area_(anti_alias && edges.covers_once()),
      order_(buffers.order),
      active_(buffers.active),
      crossings_(buffers.crossings),
      first_spans_(buffers.first_spans),
      area_(buffers.area),
      delta_(buffers.delta),
      cover_(buffers.cover) {
  top_ = std::max(clip.top, saturating_floor<std::int32_t>(edges.min_y()));
  // In 64 bits: an edge at the saturated limit plus one row would overflow.
  bottom_ = static_cast<std::int32_t>(
      std::min<std::int64_t>(clip.bottom, std::int64_t{saturating_cast<std::int32_t>(std::ceil(edges.max_y()))} + 1));
  if (bottom_ < top_) bottom_ = top_;
  const auto count = static_cast<std::uint32_t>(edges_.size());
  order_.resize(count);
  if (exact_area_) {
    // Rows summing exact areas take their edges in any order: sort them by first row only,
    // counting, rows above the clip counting as its first.
    std::vector<std::uint32_t>& starts = active_;
    const auto rows = static_cast<std::size_t>(bottom_ - top_) + 1;
    starts.assign(rows + 1, 0);
    const double first = top_, last = static_cast<double>(rows - 1);
    // Clamped first, so that truncation is the floor.
    const auto row_of = [&](const Edge& e) {
      return static_cast<std::size_t>(std::clamp(double{e.y0} - first, 0.0, last));
    };
    for (const Edge& e : edges_) ++starts[row_of(e) + 1];
    for (std::size_t r = 1; r <= rows; ++r) starts[r] += starts[r - 1];
    for (std::uint32_t i = 0; i < count; ++i) order_[starts[row_of(edges_[i])]++] = i;
  } else {
    // Sorting (top, index) pairs packed in one word compares and moves exactly as sorting
    // indices by their edges' tops would, without the indirection.
    std::vector<std::uint64_t>& tops = buffers.tops;
    tops.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) tops[i] = std::uint64_t{ordered_bits(edges_[i].y0)} << 32 | i;
    std::sort(tops.begin(), tops.end(), [](std::uint64_t a, std::uint64_t b) { return (a >> 32) < (b >> 32); });
    for (std::uint32_t i = 0; i < count; ++i) order_[i] = static_cast<std::uint32_t>(tops[i]);
  }
  active_.resize(count);
  if (!exact_area_) {
    crossings_.resize(count);
    first_spans_.resize(count);
  }
  // Every crossing lies within the edges' horizontal extent, so the buffers need only the
  // columns it spans (one spare column either side).
  const std::int32_t width = clip.right - clip.left;
  const double left = static_cast<double>(clip.left);
  base_ = static_cast<std::int32_t>(std::clamp(std::floor(double{edges.min_x()} - left) - 1.0, 0.0, double(width)));
  const auto end = static_cast<std::int32_t>(std::clamp(std::ceil(double{edges.max_x()} - left) + 1.0, 0.0, double(width)));
  const std::size_t columns = static_cast<std::size_t>(end - base_);
  area_.assign(columns + 2, 0.0f);
  delta_.assign(columns + 2, 0.0f);
  cover_.assign(columns + 1, 0);
}

template <bool AntiAlias>
void CoverageScanner::scan_samples(std::int32_t y) {
  constexpr int rows = AntiAlias ? sub_rows : 1;
  constexpr float weight = 1.0f / static_cast<float>(rows);
  const Edge* const edges = edges_.data();
  std::uint32_t* const active = active_.data();
  Crossing* const crossings = crossings_.data();
  float* const first_spans = first_spans_.data();
  std::size_t first_span_ends = 0;
  SpanAccumulator<AntiAlias> spans{area_.data(), delta_.data(), base_, clip_.right - clip_.left,
                                   static_cast<float>(clip_.left), clip_.right - clip_.left, -1};
  std::size_t next = next_, count = active_count_;
  const std::size_t total = order_.size();
  const std::uint32_t* const order = order_.data();
  for (int i = 0; i < rows; ++i) {
    const float sy = static_cast<float>(y) + (static_cast<float>(i) + 0.5f) * weight;
    if (i == 1 && same_samples_to_row_end(y, next, count)) {
      // Every later sample row would cross the same vertical edges at the same places, sort
      // nothing and walk to the same spans: add the first row's spans again, in order.
      for (int repeat = 1; repeat < rows; ++repeat)
        for (std::size_t k = 0; k < first_span_ends; k += 2) spans.add(first_spans[k], first_spans[k + 1], weight);
      break;
    }
    std::size_t added = 0;
    while (next < total && edges[order[next]].y0 <= sy) {
      active[count++] = order[next++];
      ++added;
    }
    // Drop finished edges, keeping the order of the rest (sorted by x at the previous sample
    // row, so the sort below has little to do), and find where the others cross.
    std::size_t kept = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const std::uint32_t index = active[k];
      const Edge& e = edges[index];
      if (!(e.y1 > sy)) continue;
      active[kept] = index;
      const double x = e.x0 + (double{sy} - e.y0) * e.dxdy;
      crossings[kept] = {std::clamp(static_cast<float>(x), e.xmin, e.xmax), e.winding < 0 ? index | upward : index};
      ++kept;
    }
    count = kept;
    if (kept < 2) continue;
    if (kept == 2) {
      // The common case of a simple shape: one pair, one span when their windings cancel.
      Crossing a = crossings[0], b = crossings[1];
      if (a.x > b.x) std::swap(a, b);
      active[0] = a.edge & ~upward;
      active[1] = b.edge & ~upward;
      if (((a.edge ^ b.edge) & upward) != 0) {
        spans.add(a.x, b.x, weight);
        if (i == 0) first_spans[0] = a.x, first_spans[1] = b.x, first_span_ends = 2;
      }
      continue;
    }
    if (added > 16) {
      std::sort(crossings, crossings + kept, [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    } else {
      // Insertion sort: nearly sorted already.
      for (std::size_t k = 1; k < kept; ++k) {
        const Crossing c = crossings[k];
        std::size_t j = k;
        while (j > 0 && crossings[j - 1].x > c.x) {
          crossings[j] = crossings[j - 1];
          --j;
        }
        crossings[j] = c;
      }
    }
    std::int32_t winding = 0;
    float start = 0.0f;
    for (std::size_t k = 0; k < kept; ++k) {
      const Crossing c = crossings[k];
      active[k] = c.edge & ~upward;
      const std::int32_t before = winding;
      winding += (c.edge & upward) != 0 ? -1 : 1;
      if (before == 0) {
        start = c.x;
      } else if (winding == 0) {
        spans.add(start, c.x, weight);
        if (i == 0) first_spans[first_span_ends++] = start, first_spans[first_span_ends++] = c.x;
      }
    }
  }
  next_ = next;
  active_count_ = count;
  row_min_ = spans.row_min;
  row_max_ = spans.row_max;
}

bool CoverageScanner::same_samples_to_row_end(std::int32_t y, std::size_t next, std::size_t count) const {
  const float last = static_cast<float>(y) + (static_cast<float>(sub_rows - 1) + 0.5f) / static_cast<float>(sub_rows);
  if (next < order_.size() && edges_[order_[next]].y0 <= last) return false;
  for (std::size_t k = 0; k < count; ++k) {
    const Edge& e = edges_[active_[k]];
    if (e.dxdy != 0.0 || !(e.y1 > last)) return false;
  }
  return true;
}

[[gnu::always_inline]] inline void CoverageScanner::add_area_right_of(double xa, double xb, double height, float sign) {
  // Within one row a straight piece's area to its right depends only on its horizontal extent
  // and its height, not on which end is higher.
  xa -= clip_.left;
  xb -= clip_.left;
  if (xa > xb) std::swap(xa, xb);
  const std::int32_t width = clip_.right - clip_.left;
  const double w = static_cast<double>(width);
  if (xa >= w) {
    // Right of the clip: nothing inside it, but the shape may run on to the clip's edge.
    row_max_ = width - 1;
    return;
  }
  float* const area = area_.data();
  float* const delta = delta_.data();
  const std::int32_t b = base_;
  if (xa < 0.0) {
    // Left of the clip the piece covers whole columns from the first on.
    const double inside = xb > 0.0 ? height * xb / (xb - xa) : 0.0;
    delta[0 - b] += sign * static_cast<float>(height - inside);
    row_min_ = 0;
    row_max_ = std::max(row_max_, 0);
    if (inside <= 0.0) return;
    height = inside;
    xa = 0.0;
  }
  if (xb > w) {
    height *= (w - xa) / (xb - xa);
    xb = w;
    row_max_ = width - 1;
  }
  const std::int32_t c0 = std::min(static_cast<std::int32_t>(xa), width - 1);
  const std::int32_t c1 = std::min(static_cast<std::int32_t>(xb), width - 1);
  row_min_ = std::min(row_min_, c0);
  row_max_ = std::max(row_max_, c1);
  if (c0 == c1) {
    area[c0 - b] += sign * static_cast<float>(height * (c0 + 1 - 0.5 * (xa + xb)));
    delta[c0 + 1 - b] += sign * static_cast<float>(height);
    return;
  }
  // Across several columns each takes the height of the part of the piece above it.
  const double per_x = height / (xb - xa);
  double u0 = xa;
  for (std::int32_t c = c0; c <= c1; ++c) {
    const double u1 = c == c1 ? xb : static_cast<double>(c + 1);
    const double dy = (u1 - u0) * per_x;
    area[c - b] += sign * static_cast<float>(dy * (c + 1 - 0.5 * (u0 + u1)));
    delta[c + 1 - b] += sign * static_cast<float>(dy);
    u0 = u1;
  }
}

void CoverageScanner::scan_area(std::int32_t y) {
  const double top = y, bottom = top + 1.0;
  const Edge* const edges = edges_.data();
  std::uint32_t* const active = active_.data();
  std::size_t next = next_, count = active_count_;
  while (next < order_.size() && edges[order_[next]].y0 < bottom) active[count++] = order_[next++];
  std::size_t kept = 0;
  row_min_ = clip_.right - clip_.left;
  row_max_ = -1;
  for (std::size_t k = 0; k < count; ++k) {
    const Edge& e = edges[active[k]];
    if (!(e.y1 > top)) continue;
    if (e.y1 >= bottom) active[kept++] = active[k];
    // The part of the edge within the row, its ends clamped to the edge's own extent.
    const double ya = std::max(top, double{e.y0}), yb = std::min(bottom, double{e.y1});
    const double xa = ya == e.y0 ? e.x0 : std::clamp(e.x0 + (ya - e.y0) * e.dxdy, double{e.xmin}, double{e.xmax});
    const double xb = yb == e.y1 ? e.x1 : std::clamp(e.x0 + (yb - e.y0) * e.dxdy, double{e.xmin}, double{e.xmax});
    add_area_right_of(xa, xb, yb - ya, static_cast<float>(e.winding));
  }
  next_ = next;
  active_count_ = kept;
}

bool CoverageScanner::scan_row(std::int32_t y, std::int32_t& x0, std::int32_t& x1) {
  if (exact_area_) {
    scan_area(y);
  } else if (anti_alias_) {
    scan_samples<true>(y);
  } else {
    scan_samples<false>(y);
  }
  if (row_max_ < row_min_) return false;
  const std::int32_t from = row_min_ - base_, to = row_max_ - base_ + 1;
  // An outline summed exactly may be wound either way: its coverage is the magnitude of the sum.
  const bool any = exact_area_ ? resolve_row<true>(area_.data(), delta_.data(), cover_.data(), from, to)
                           : resolve_row<false>(area_.data(), delta_.data(), cover_.data(), from, to);
  delta_[static_cast<std::size_t>(to)] = 0.0f;
  x0 = clip_.left + row_min_;
  x1 = clip_.left + row_max_ + 1;
  return any;
}

}  // namespace mosswork::raster::detail
