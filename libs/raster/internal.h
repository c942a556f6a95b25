#pragma once

// Internal pieces of the rasteriser shared by its source files.

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/coverage_cache.h"
#include "raster/geometry.h"
#include "raster/path.h"

namespace mosswork::raster::detail {

// Curves are flattened so that no chord strays further than this from the curve (device pixels).
inline constexpr float flatten_tolerance = 0.005f;
// Anti-aliased coverage: sample rows per pixel; each row's spans are exact horizontally.
inline constexpr int sub_rows = 16;

struct Edge {
  float x0, y0, x1, y1;  // y0 < y1
  std::int32_t winding;  // +1 when the original line ran downwards, -1 upwards
  double dxdy;           // finite: y1 - y0 is at least the smallest float
  float xmin, xmax;
};

// How a chain of directions turns: one way only or not, and how often its heading reverses
// between down and up. A closed chain turning one way whose heading goes down and up once goes
// round once: it is a convex polygon, which covers no point twice.
struct TurnTrace {
  int sign = 0;  // of the first turn that is not straight on
  bool both_ways = false;
  int first_heading = 0, last_heading = 0, reversals = 0;

  // A turn from direction a to direction b. Turns within rounding of straight on count as
  // straight; a reversal is no convex turn.
  void turn(double ax, double ay, double bx, double by);
  // The vertical heading of the next direction (its dy).
  void heading(double dy);
  // After the closing turn and heading: once round a convex polygon.
  bool once_round_convex() const;
};

// Device-space line segments of one fill.
class EdgeList {
 public:
  void add_line(Point a, Point b);
  void add_quad(Point a, Point control, Point b);
  // A closed polygon given in user space, mapped through t.
  void add_polygon(const std::vector<Point>& points, const Transform& t);

  const std::vector<Edge>& edges() const { return edges_; }
  bool bad() const { return bad_; }
  // Ends the shape: whether the lines added trace one closed convex outline.
  void finish_outline();
  // For a maker that knows better than the convexity trace: whether its outline covers no point
  // twice (convex or not) is for it to say, and the lines it adds are not traced.
  void leave_convexity_to_maker() { trace_off_ = true; }
  void mark_covers_once() { covers_once_ = true; }
  // After finish_outline: whether no point lies inside the outline twice.
  bool covers_once() const { return covers_once_; }
  // Empties the list for the next shape, keeping its memory.
  void clear();
  float min_y() const { return min_y_; }
  float max_y() const { return max_y_; }
  float min_x() const { return min_x_; }
  float max_x() const { return max_x_; }

 private:
  void trace(Point a, Point b);

  std::vector<Edge> edges_;
  bool bad_ = false;
  // The outline traced so far: its ends, the first and latest directions and how it turns.
  std::size_t traced_ = 0;
  bool chained_ = true, covers_once_ = false, trace_off_ = false;
  Point first_{}, last_{};
  double first_dx_ = 0, first_dy_ = 0, prev_dx_ = 0, prev_dy_ = 0;
  TurnTrace turns_;
  bool has_bounds_ = false;
  float min_x_ = 0, min_y_ = 0, max_x_ = 0, max_y_ = 0;
};

// Device-space edges of a path's fill (every contour closed).
void path_edges(const Path& path, const Transform& t, EdgeList& out);

// A stroker's working memory: the path flattened into polylines, and an outline in the making.
struct StrokeScratch {
  struct Contour {
    std::vector<Point> points;
    bool closed = false;
  };
  struct Direction {
    double x, y, length;
  };
  std::vector<Contour> contours;
  std::size_t contour_count = 0;  // in use; later entries keep their memory for the next path
  std::vector<Point> poly, left, right;
  std::vector<Direction> directions;
  std::vector<double> trims;
};

// Device-space edges of a path's stroke: the outline of the union of its segment bodies, joins
// and caps, so that one non-zero fill draws that union.
void stroke_edges(const Path& path, const Stroke& stroke, const Transform& t, EdgeList& out, StrokeScratch& scratch);

// A sample row's crossing of one edge; the edge's index carries its winding in the top bit so
// that sorting and walking touch one eight-byte record.
struct Crossing {
  float x;
  std::uint32_t edge;
};

// The scanner's working memory, kept between shapes so that drawing many of them allocates
// little. One rasterisation uses it at a time.
struct ScanBuffers {
  EdgeList edges;
  StrokeScratch stroke;
  CoverageRuns record;
  std::vector<std::uint64_t> tops;
  std::vector<std::uint32_t> order, active;
  std::vector<Crossing> crossings;
  std::vector<float> first_spans, area, delta;
  std::vector<std::uint8_t> cover;
};

// Turns edges into per-row coverage inside a clip rectangle. Anti-aliased coverage of an
// outline that covers no point twice is each pixel's exact area inside it; of any other shape,
// the share of 16 sample rows per pixel inside it by the non-zero rule, each row exact
// horizontally. Without anti-aliasing a pixel is covered when its centre is.
class CoverageScanner {
 public:
  CoverageScanner(const EdgeList& edges, IntRect clip, bool anti_alias, ScanBuffers& buffers);
  std::int32_t top() const { return top_; }
  std::int32_t bottom() const { return bottom_; }
  // Scans row y (rows must come in increasing order). Returns false when the row has no
  // coverage; otherwise [x0, x1) bounds it and coverage_from(x0) holds its bytes.
  bool scan_row(std::int32_t y, std::int32_t& x0, std::int32_t& x1);
  const std::uint8_t* coverage_from(std::int32_t x) const {
    return cover_.data() + (x - clip_.left - base_);
  }

 private:
  static constexpr std::uint32_t upward = 0x80000000u;

  template <bool AntiAlias>
  void scan_samples(std::int32_t y);
  // An outline that covers no point twice: every edge adds, with its winding, the area to its
  // right; a row's coverage is the magnitude of the sum.
  void scan_area(std::int32_t y);
  void add_area_right_of(double xa, double xb, double height, float sign);
  // True when, from the second sample row of pixel row y on, no edge starts or ends and every
  // active edge is vertical.
  bool same_samples_to_row_end(std::int32_t y, std::size_t next, std::size_t count) const;

  const std::vector<Edge>& edges_;
  IntRect clip_;
  bool anti_alias_;
  bool exact_area_;  // anti-aliased, over an outline that covers no point twice
  std::int32_t top_ = 0, bottom_ = 0;
  // The accumulation buffers cover only the columns the edges reach: [base_, base_ + size),
  // counted from clip.left.
  std::int32_t base_ = 0;
  std::vector<std::uint32_t>& order_;  // edges by their tops (for exact areas, by their first rows)
  std::size_t next_ = 0;
  std::vector<std::uint32_t>& active_;
  std::size_t active_count_ = 0;
  std::vector<Crossing>& crossings_;
  std::vector<float>& first_spans_;  // the first sample row's spans, start and end
  std::vector<float>& area_;
  std::vector<float>& delta_;
  std::vector<std::uint8_t>& cover_;
  std::int32_t row_min_ = 0, row_max_ = -1;
};

inline std::uint64_t eight_bytes(const std::uint8_t* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Calls sink(y, x, length, coverage) for every run of non-zero coverage, and sink.full(y, x, length)
// for long runs of full coverage.
template <typename Sink>
void rasterize(const EdgeList& edges, IntRect clip, bool anti_alias, ScanBuffers& buffers, Sink&& sink) {
  if (edges.bad() || edges.edges().empty() || clip.empty()) return;
  CoverageScanner scanner(edges, clip, anti_alias, buffers);
  for (std::int32_t y = scanner.top(); y < scanner.bottom(); ++y) {
    std::int32_t x0, x1;
    if (!scanner.scan_row(y, x0, x1)) continue;
    const std::uint8_t* cov = scanner.coverage_from(x0);
    const std::int32_t n = x1 - x0;
    std::int32_t i = 0;
    while (i < n) {
      while (i + 8 <= n && eight_bytes(cov + i) == 0) i += 8;
      while (i < n && cov[i] == 0) ++i;
      std::int32_t start = i;
      while (i < n && cov[i] != 0) {
        if (cov[i] != 255) {
          ++i;
          continue;
        }
        // Long runs of full coverage go to the sink's fast path.
        const std::int32_t full = i;
        while (i + 8 <= n && eight_bytes(cov + i) == ~std::uint64_t{0}) i += 8;
        while (i < n && cov[i] == 255) ++i;
        if (i - full >= 16) {
          if (full > start) sink(y, x0 + start, full - start, cov + start);
          sink.full(y, x0 + full, i - full);
          start = i;
        }
      }
      if (i > start) sink(y, x0 + start, i - start, cov + start);
    }
  }
}

}  // namespace mosswork::raster::detail
