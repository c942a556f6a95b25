// Coverage of fills and strokes against areas worked out by hand.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "raster/draw.h"
#include "raster/testing/fixtures.h"

namespace mosswork::raster {
namespace {

using ::mosswork::raster::testing::blank;

// Covered area in pixels: the alpha sum of white drawn on a transparent pixmap.
double covered_area(const Pixmap& p) {
  // Adds the byte at offset 3 of each 4-byte pixel (the alpha) and divides by 255. One fully
  // covered pixel counts 1.0, and two pixels at 128 count about 1.004. Alpha equals coverage only
  // for opaque white drawn on a transparent pixmap.
  double sum = 0.0;
  for (std::size_t i = 3; i < p.bytes().size(); i += 4) sum += p.bytes()[i];
  return sum / 255.0;
}

using ::mosswork::raster::testing::rounded_rect;

// Opaque white, so on a transparent pixmap each pixel's alpha is its coverage times 255.
const Paint white = Paint::solid(Color::white());

TEST(Coverage, FilledShapesMatchTheirAreas) {
  struct Case {
    const char* name;
    Path path;
    Transform transform;
    double area;
  };
  // A quadratic corner of radius r cuts r^2 / 6 off its square.
  const double rounded = 20.0 * 12.0 - 4.0 * 16.0 / 6.0;
  // Fractional origins put the edges part-way through pixels, so the measured area depends on
  // anti-aliased edge coverage and not only on whole pixels. Scaling by 1.5 on both axes
  // multiplies an area by 2.25. Rotation and translation leave the 20 x 10 rectangle at 200.
  const Case cases[] = {
      {"rounded rectangle", rounded_rect(3.3f, 4.6f, 20.0f, 12.0f, 4.0f), Transform::identity(), rounded},
      {"rounded rectangle scaled 1.5", rounded_rect(2.0f, 3.0f, 20.0f, 12.0f, 4.0f), Transform::from_scale(1.5f, 1.5f),
       rounded * 2.25},
      {"circle", *PathBuilder::from_circle(20.25f, 20.4f, 10.0f), Transform::identity(), std::numbers::pi * 100.0},
      {"small circle", *PathBuilder::from_circle(7.7f, 8.1f, 2.5f), Transform::identity(), std::numbers::pi * 6.25},
      {"circle scaled 2", *PathBuilder::from_circle(10.1f, 10.3f, 8.0f), Transform::from_scale(2.0f, 2.0f),
       std::numbers::pi * 256.0},
      {"rotated rectangle", *PathBuilder::from_rect({-10.0f, -5.0f, 20.0f, 10.0f}),
       Transform::from_translate(24.0f, 20.0f).pre_concat(Transform::from_rotate(30.0f)), 200.0},
  };
  for (const Case& c : cases) {
    Pixmap p = blank(48, 44);
    fill_path(p.as_mut(), c.path, white, c.transform);
    // The tolerance is 0.2 per cent of the area: for the radius-10 circle, about 0.63 of a pixel
    // out of 314.16.
    EXPECT_NEAR(covered_area(p), c.area, c.area * 0.002) << c.name;
  }
}

// Moves to the first point and draws lines to the rest, leaving the contour open so that caps
// apply at both ends.
Path polyline(std::initializer_list<Point> points) {
  PathBuilder pb;
  bool first = true;
  for (Point p : points) {
    if (first) {
      pb.move_to(p.x, p.y);
    } else {
      pb.line_to(p.x, p.y);
    }
    first = false;
  }
  return *pb.finish();
}

TEST(Coverage, StrokesMatchTheirAreas) {
  struct Case {
    const char* name;
    Path path;
    Stroke stroke;
    Transform transform;
    double area;
  };
  const double pi = std::numbers::pi;
  const Path straight = polyline({{10.3f, 20.2f}, {90.3f, 20.2f}});
  const Path corner = polyline({{10.2f, 10.4f}, {50.2f, 10.4f}, {50.2f, 50.4f}});
  const Transform id = Transform::identity();
  // The straight line is 80 long and 3 wide, so 240; round caps add two half-discs of radius 1.5,
  // which is pi x 2.25. Scaling the 40-long, 2-wide line by 2 makes it 80 x 4 with caps of radius
  // 2, giving 4 x (80 + pi). The rotation turns the line about a point near its middle, and the
  // translation moves it 25 down to keep it inside the pixmap.
  const Case cases[] = {
      {"butt caps", straight, {3.0f, 4.0f, LineCap::butt, LineJoin::miter}, id, 240.0},
      {"round caps", straight, {3.0f, 4.0f, LineCap::round, LineJoin::miter}, id, 240.0 + pi * 2.25},
      {"butt caps, rotated 30 degrees", straight, {3.0f, 4.0f, LineCap::butt, LineJoin::miter},
       Transform::from_rotate_at(30.0f, 50.0f, 20.0f).post_translate(0.0f, 25.0f), 240.0},
      {"round caps scaled 2", polyline({{5.0f, 10.0f}, {45.0f, 10.0f}}), {2.0f, 4.0f, LineCap::round, LineJoin::miter},
       Transform::from_scale(2.0f, 2.0f), 4.0 * (80.0 + pi)},
      // Two 40 x 4 arms meeting at a right angle: 316 pixels plus the join's outer corner.
      {"miter join", corner, {4.0f, 4.0f, LineCap::butt, LineJoin::miter}, id, 320.0},
      {"round join", corner, {4.0f, 4.0f, LineCap::butt, LineJoin::round}, id, 316.0 + pi},
      {"miter over the limit bevels", corner, {4.0f, 1.2f, LineCap::butt, LineJoin::miter}, id, 318.0},
      // A closed square outline: outer 24^2 minus inner 16^2.
      {"closed square", *PathBuilder::from_rect({20.0f, 20.0f, 20.0f, 20.0f}),
       {4.0f, 4.0f, LineCap::butt, LineJoin::miter}, id, 576.0 - 256.0},
  };
  for (const Case& c : cases) {
    Pixmap p = blank(110, 100);
    stroke_path(p.as_mut(), c.path, white, c.stroke, c.transform);
    EXPECT_NEAR(covered_area(p), c.area, c.area * 0.002) << c.name;
  }
}

TEST(Coverage, StrokePiecesDoNotDoubleBlend) {
  // A translucent stroke with many joins and overlapping round pieces keeps one alpha level inside.
  PathBuilder pb;
  pb.move_to(10.0f, 30.0f);
  // Each segment runs 2 to the right while swinging 3 or 6 rows, so it is under about 6.4 long
  // against a stroke 6 wide, and neighbouring round joins overlap heavily.
  for (int i = 1; i <= 40; ++i) pb.line_to(10.0f + i * 2.0f, 30.0f + ((i % 2) ? 3.0f : -3.0f));
  const Path zigzag = *pb.finish();
  Pixmap p = blank(100, 60);
  stroke_path(p.as_mut(), zigzag, Paint::solid({1.0f, 1.0f, 1.0f, 0.5f}), {6.0f, 4.0f, LineCap::round, LineJoin::round},
              Transform::identity());
  std::uint8_t highest = 0;
  for (std::size_t i = 3; i < p.bytes().size(); i += 4) highest = std::max(highest, p.bytes()[i]);
  // Half-alpha white painted once over transparent gives 128. An overlap blended twice would reach
  // 0.5 + 0.5 x 0.5 = 0.75, about 191.
  EXPECT_EQ(highest, 128);
}

// Area of a convex polygon inside the unit pixel at (px, py): the polygon clipped to each of the
// pixel's four sides in turn, then the shoelace formula.
double area_in_pixel(std::vector<std::pair<double, double>> poly, int px, int py) {
  // One Sutherland-Hodgman pass keeps each vertex on the inside of one pixel side and inserts the
  // crossing point wherever an edge crosses that side. The cut is computed only for an edge whose
  // ends lie on opposite sides, so its divisor is never zero. poly is a by-value copy, so the
  // caller's polygon is untouched.
  const auto clip = [&](auto inside, auto cut) {
    std::vector<std::pair<double, double>> out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
      const auto a = poly[i], b = poly[(i + 1) % poly.size()];
      if (inside(a)) out.push_back(a);
      if (inside(a) != inside(b)) out.push_back(cut(a, b));
    }
    poly = out;
  };
  const auto at_x = [](double x) {
    // Interpolates the edge's y where it meets the vertical line at x; at_y below does the same
    // for horizontal lines.
    return [x](auto a, auto b) { return std::pair(x, a.second + (b.second - a.second) * (x - a.first) / (b.first - a.first)); };
  };
  const auto at_y = [](double y) {
    return [y](auto a, auto b) { return std::pair(a.first + (b.first - a.first) * (y - a.second) / (b.second - a.second), y); };
  };
  clip([&](auto p) { return p.first >= px; }, at_x(px));
  clip([&](auto p) { return p.first <= px + 1; }, at_x(px + 1));
  clip([&](auto p) { return p.second >= py; }, at_y(py));
  clip([&](auto p) { return p.second <= py + 1; }, at_y(py + 1));
  // Shoelace sum over the clipped polygon; fabs gives the same result for either winding. A
  // polygon clipped away entirely leaves an empty list and an area of 0.
  double sum = 0.0;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const auto a = poly[i], b = poly[(i + 1) % poly.size()];
    sum += a.first * b.second - b.first * a.second;
  }
  return std::fabs(sum) / 2.0;
}

TEST(Coverage, ConvexFillsCoverEachPixelByItsExactArea) {
  const std::vector<std::vector<std::pair<double, double>>> polygons = {
      {{3.3, 2.1}, {27.8, 9.45}, {8.6, 29.9}},                                   // triangle
      {{16.0, 1.2}, {30.4, 15.6}, {16.0, 30.0}, {1.6, 15.6}},                    // square at 45 degrees
      {{10.2, 4.4}, {22.7, 4.1}, {29.3, 15.2}, {22.9, 27.7}, {9.8, 27.9}, {3.1, 16.3}},  // hexagon, wound backwards
  };
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    PathBuilder pb;
    auto pts = polygons[k];
    // Reversing the hexagon checks that winding direction does not change coverage. area_in_pixel
    // takes the absolute area, so the reference stays the same.
    if (k == 2) std::reverse(pts.begin(), pts.end());
    pb.move_to(static_cast<float>(pts[0].first), static_cast<float>(pts[0].second));
    for (std::size_t i = 1; i < pts.size(); ++i) pb.line_to(static_cast<float>(pts[i].first), static_cast<float>(pts[i].second));
    pb.close();
    Pixmap p = blank(32, 32);
    fill_path(p.as_mut(), *pb.finish(), white, Transform::identity());
    int worst = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        // Exact coverage rounded to the nearest level: an area of 0.5 gives 127.5 + 0.5, which
        // truncates to 128.
        const int exact = static_cast<int>(area_in_pixel(pts, x, y) * 255.0 + 0.5);
        worst = std::max(worst, std::abs(p.pixel(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)).a - exact));
      }
    // Every pixel must be within one level of its exact area.
    EXPECT_LE(worst, 1) << "polygon " << k;
  }
  // A bow tie: its two halves wind opposite ways and meet inside pixel (15, 15). Adding up signed
  // areas would let them cancel there; the non-zero rule covers both halves.
  PathBuilder pb;
  // The diagonals cross at (15.5, 15.5), the centre of pixel (15, 15). The two halves hold the
  // left and right quarters of that pixel, so their union is half of it, 128, while cancelling
  // signed areas would give 0.
  pb.move_to(4.0f, 4.0f), pb.line_to(27.0f, 27.0f), pb.line_to(27.0f, 4.0f), pb.line_to(4.0f, 27.0f), pb.close();
  Pixmap bow = blank(32, 32);
  fill_path(bow.as_mut(), *pb.finish(), white, Transform::identity());
  EXPECT_NEAR(bow.pixel(15, 15).a, 128, 8);
}

// A stroke is the union of its pieces: each segment's body, the join on the outer side of each
// turn (a sector of the disc, or the miter's quadrilateral, or the bevel's triangle) and, for
// round caps, the disc at each end. Reference coverage: the share of a 16 x 16 grid of samples
// in each pixel that some piece holds, worked out point by point.
bool in_stroke(const std::vector<Point>& pts, const Stroke& s, double x, double y) {
  // h is half the stroke width; the pieces are tried in turn, and the first one holding the point
  // returns true.
  const double h = s.width / 2.0;
  auto cross = [](double ax, double ay, double bx, double by) { return ax * by - ay * bx; };
  const std::size_t n = pts.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const double ax = pts[i].x, ay = pts[i].y, dx = pts[i + 1].x - ax, dy = pts[i + 1].y - ay;
    const double len = std::hypot(dx, dy);
    // along is the projection onto the segment, and across is the signed distance from its line
    // (the cross product divided by the length). The body is the rectangle where along lies in [0,
    // len] and |across| <= h.
    const double along = ((x - ax) * dx + (y - ay) * dy) / len, across = cross(dx, dy, x - ax, y - ay) / len;
    if (along >= 0.0 && along <= len && std::fabs(across) <= h) return true;
  }
  // Round caps add discs of radius h at the first and last points; butt caps add nothing beyond
  // the bodies.
  if (s.line_cap == LineCap::round)
    for (const Point e : {pts.front(), pts.back()})
      if (std::hypot(x - e.x, y - e.y) <= h) return true;
  for (std::size_t i = 1; i + 1 < n; ++i) {
    const Point v = pts[i];
    double ax = v.x - pts[i - 1].x, ay = v.y - pts[i - 1].y, bx = pts[i + 1].x - v.x, by = pts[i + 1].y - v.y;
    const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
    ax /= la, ay /= la, bx /= lb, by /= lb;
    const double turn = cross(ax, ay, bx, by), dot = ax * bx + ay * by;
    // side picks the outer side of the turn, opposite the sign of turn. The two normals of length
    // h point there from the vertex, one for each segment.
    const double side = turn > 0.0 ? -1.0 : 1.0;
    const double nax = side * -ay * h, nay = side * ax * h, nbx = side * -by * h, nby = side * bx * h;
    const double wx = x - v.x, wy = y - v.y;
    if (s.line_join == LineJoin::round) {
      if (std::hypot(wx, wy) > h) continue;
      // A round join is the part of the radius-h disc between the two outer normals. A full
      // reversal has turn 0, where that sector is undefined, so the half disc ahead of the vertex
      // along the incoming direction is used instead, which is what a half turn sweeps.
      if (turn == 0.0 ? wx * ax + wy * ay >= 0.0
                      : cross(nax, nay, wx, wy) * -side >= 0.0 && cross(wx, wy, nbx, nby) * -side >= 0.0)
        return true;
      continue;
    }
    // Miter quadrilateral or bevel triangle, from the vertex round its corners.
    std::vector<std::pair<double, double>> poly{{0.0, 0.0}, {nax, nay}};
    // For a turn phi with cos phi = dot, the miter ratio is 1 / cos(phi / 2). Keeping it within
    // the limit means (1 + dot) / 2 >= 1 / limit^2, which is this test. At limit 4 the threshold
    // is -0.875; at limit 1 it is 1, so only a straight-on vertex keeps a miter. For any positive
    // finite limit the threshold is above -1, so the divisor 1 + dot below never reaches 0.
    if (dot >= 2.0 / (s.miter_limit * s.miter_limit) - 1.0)
      poly.push_back({(nax + nbx) / (1.0 + dot), (nay + nby) / (1.0 + dot)});
    poly.push_back({nbx, nby});
    bool pos = true, neg = true;
    // The point is inside the convex piece when every edge's cross product has the same sign.
    // Accepting either sign makes the piece's winding irrelevant, and points on an edge count as
    // inside.
    for (std::size_t k = 0; k < poly.size(); ++k) {
      const auto [px, py] = poly[k];
      const auto [qx, qy] = poly[(k + 1) % poly.size()];
      const double c = cross(qx - px, qy - py, wx - px, wy - py);
      pos = pos && c >= 0.0, neg = neg && c <= 0.0;
    }
    if (pos || neg) return true;
  }
  return false;
}

TEST(Coverage, StrokesAreTheUnionOfTheirPieces) {
  struct Case {
    const char* name;
    std::vector<Point> points;
    Stroke stroke;
  };
  const Stroke round{7.0f, 4.0f, LineCap::round, LineJoin::round};
  // In the hairpin, dot is about -0.80, above the -0.875 threshold for limit 4, so its long miter
  // is kept. The knot's limit of 1 bevels every turn.
  const Case cases[] = {
      {"gentle bend", {{8.3f, 40.2f}, {30.1f, 20.4f}, {56.7f, 14.9f}}, round},
      {"hairpin", {{10.2f, 12.6f}, {52.4f, 30.3f}, {12.8f, 40.1f}}, {9.0f, 4.0f, LineCap::butt, LineJoin::miter}},
      {"full reversal", {{10.5f, 30.5f}, {50.5f, 30.5f}, {30.5f, 30.5f}}, {8.0f, 4.0f, LineCap::round, LineJoin::round}},
      {"zigzag", {{6.0f, 10.0f}, {24.0f, 44.0f}, {34.0f, 8.0f}, {46.0f, 46.0f}, {58.0f, 12.0f}},
       {5.5f, 10.0f, LineCap::butt, LineJoin::miter}},
      // Segments far shorter than the width, turning hard: the end disc and the neighbour's
      // inner corner reach past them.
      {"short end segment turning back, round cap", {{52.0f, 40.0f}, {28.1f, 30.2f}, {29.2f, 30.6f}},
       {14.0f, 4.0f, LineCap::round, LineJoin::miter}},
      {"short end segment turning, butt cap", {{8.0f, 6.0f}, {30.0f, 36.0f}, {31.1f, 36.7f}},
       {11.0f, 4.0f, LineCap::butt, LineJoin::round}},
      {"short segments in a knot", {{12.0f, 20.0f}, {30.3f, 30.2f}, {29.9f, 29.4f}, {30.9f, 29.9f}, {29.8f, 30.9f}, {50.0f, 44.0f}},
       {9.0f, 1.0f, LineCap::round, LineJoin::miter}},
  };
  for (const Case& c : cases) {
    const Path path = [&] {
      PathBuilder pb;
      pb.move_to(c.points[0].x, c.points[0].y);
      for (std::size_t i = 1; i < c.points.size(); ++i) pb.line_to(c.points[i].x, c.points[i].y);
      return *pb.finish();
    }();
    Pixmap p = blank(64, 56);
    stroke_path(p.as_mut(), path, white, c.stroke, Transform::identity());
    int worst = 0;
    for (std::uint32_t y = 0; y < p.height(); ++y)
      for (std::uint32_t x = 0; x < p.width(); ++x) {
        int inside = 0;
        for (int j = 0; j < 16; ++j)
          for (int i = 0; i < 16; ++i) inside += in_stroke(c.points, c.stroke, x + (i + 0.5) / 16.0, y + (j + 0.5) / 16.0);
        // The count of inside samples out of 256 is scaled to 0..255 with rounding: 128 samples
        // give (32640 + 128) / 256 = 128, and all 256 give 255.
        worst = std::max(worst, std::abs(int{p.pixel(x, y).a} - (inside * 255 + 128) / 256));
      }
    // Sampling puts the reference a few levels off along the edges; a missing or extra piece is
    // off by most of a pixel.
    EXPECT_LE(worst, 24) << c.name;
  }
}

TEST(Coverage, NonZeroWinding) {
  // Outer square clockwise; inner square either the same way (filled) or reversed (a hole).
  auto squares = [](bool reverse_inner) {
    PathBuilder pb;
    // The inner square wound the same way gives winding 2 in the middle, which non-zero fills;
    // wound in reverse it gives 0, a hole.
    pb.move_to(4, 4), pb.line_to(36, 4), pb.line_to(36, 36), pb.line_to(4, 36), pb.close();
    if (reverse_inner) {
      pb.move_to(12, 12), pb.line_to(12, 28), pb.line_to(28, 28), pb.line_to(28, 12), pb.close();
    } else {
      pb.move_to(12, 12), pb.line_to(28, 12), pb.line_to(28, 28), pb.line_to(12, 28), pb.close();
    }
    return *pb.finish();
  };
  Pixmap same = blank(40, 40);
  fill_path(same.as_mut(), squares(false), white, Transform::identity());
  // The 32 x 32 outer square, 1024, with the inner area not counted twice.
  EXPECT_NEAR(covered_area(same), 32.0 * 32.0, 0.01);
  EXPECT_EQ(same.pixel(20, 20).a, 255);

  Pixmap opposite = blank(40, 40);
  fill_path(opposite.as_mut(), squares(true), white, Transform::identity());
  // 1024 - 256 = 768. Pixel (20, 20) lies in the hole, and (8, 20) lies in the ring between x = 4
  // and 12.
  EXPECT_NEAR(covered_area(opposite), 32.0 * 32.0 - 16.0 * 16.0, 0.01);
  EXPECT_EQ(opposite.pixel(20, 20).a, 0);
  EXPECT_EQ(opposite.pixel(8, 20).a, 255);

  // Two overlapping circles wound the same way: their union, never more than full coverage.
  PathBuilder pb;
  pb.push_circle(15.0f, 20.0f, 10.0f);
  pb.push_circle(25.0f, 20.0f, 10.0f);
  Pixmap overlap = blank(40, 40);
  fill_path(overlap.as_mut(), *pb.finish(), Paint::solid({1.0f, 1.0f, 1.0f, 0.5f}), Transform::identity());
  // Pixel (20, 20) is inside both discs, where the winding number is 2; half-alpha paint gives 128
  // there only if it is blended once.
  EXPECT_EQ(overlap.pixel(20, 20).a, 128) << "the overlap is painted once";
  // Union area: two discs minus the lens (d = 10, r = 10).
  const double lens = 2.0 * 100.0 * std::acos(0.5) - 5.0 * std::sqrt(400.0 - 100.0);
  // Multiplying by 255 / 128 turns the half-alpha sum back into coverage. The lens is about 209.44
  // - 86.60 = 122.84, so the union is about 628.32 - 122.84 = 505.48 pixels.
  EXPECT_NEAR(covered_area(overlap) * 255.0 / 128.0, 2.0 * std::numbers::pi * 100.0 - lens, 3.0);
}

TEST(Coverage, AntiAliasingOffPaintsWholePixelsByTheirCentres) {
  Pixmap p = blank(10, 10);
  Paint paint = Paint::solid(Color::white(), false);
  fill_rect(p.as_mut(), {1.4f, 2.6f, 3.2f, 2.0f}, paint, Transform::identity());
  // Centres 1.5 .. 4.5 lie inside [1.4, 4.6); rows 3.5 and 4.5 inside [2.6, 4.6).
  for (std::uint32_t y = 0; y < 10; ++y) {
    for (std::uint32_t x = 0; x < 10; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 3 && y <= 4;
      EXPECT_EQ(p.pixel(x, y).a, inside ? 255 : 0) << x << "," << y;
    }
  }
  // The same rule for paths: a rotated square has only 0 or 255 coverage.
  Pixmap q = blank(20, 20);
  // The 10 x 10 square centred on the origin, turned 45 degrees and moved to (10, 10): a diamond
  // with a half-diagonal of 5 sqrt 2, about 7.07.
  fill_path(q.as_mut(), *PathBuilder::from_rect({-5, -5, 10, 10}), paint,
            Transform::from_translate(10, 10).pre_concat(Transform::from_rotate(45)));
  int covered = 0;
  for (std::size_t i = 3; i < q.bytes().size(); i += 4) {
    // Without anti-aliasing, every alpha must be either 0 or 255.
    EXPECT_TRUE(q.bytes()[i] == 0 || q.bytes()[i] == 255);
    covered += q.bytes()[i] == 255;
  }
  // Half-integer centres with |dx| + |dy| <= 5 sqrt(2): 2 x (14 + 12 + 10 + 8 + 6 + 4 + 2).
  EXPECT_EQ(covered, 112);
}

TEST(Coverage, AntiAliasedRectangleEdgesArePartial) {
  Pixmap p = blank(8, 8);
  fill_rect(p.as_mut(), {1.25f, 2.0f, 3.5f, 1.5f}, white, Transform::identity());
  EXPECT_EQ(p.pixel(1, 2).a, 191);  // 0.75 x 1
  EXPECT_EQ(p.pixel(2, 2).a, 255);
  EXPECT_EQ(p.pixel(4, 2).a, 191);  // 4 .. 4.75
  EXPECT_EQ(p.pixel(2, 3).a, 128);  // 0.5 high
  // 0.375 x 255 = 95.6, which rounds to 96.
  EXPECT_EQ(p.pixel(1, 3).a, 96);   // 0.75 x 0.5
  // 3.5 x 1.5 = 5.25 pixels, with a little room for per-pixel rounding.
  EXPECT_NEAR(covered_area(p), 3.5 * 1.5, 0.02);
}

TEST(Coverage, TallShapesWithVerticalSidesCoverEveryRowAlike) {
  // Sides at 1.25 and 4.75, top and bottom half-way through rows 0 and 20.
  Pixmap p = blank(8, 24);
  fill_path(p.as_mut(), *PathBuilder::from_rect({1.25f, 0.5f, 3.5f, 20.0f}), white, Transform::identity());
  // Every row between the ends must match exactly, so a vertical edge's coverage must come out the
  // same in each of the 20 rows.
  for (std::uint32_t y = 0; y < 24; ++y) {
    const bool half = y == 0 || y == 20;
    // Rows past 20 stay empty because the rectangle ends at 20.5.
    const std::uint8_t edge = y > 20 ? 0 : half ? 96 : 191;  // 0.75 wide, times 0.5 high at the ends
    const std::uint8_t inner = y > 20 ? 0 : half ? 128 : 255;
    const std::uint8_t expected[8] = {0, edge, inner, inner, edge, 0, 0, 0};
    for (std::uint32_t x = 0; x < 8; ++x) EXPECT_EQ(p.pixel(x, y).a, expected[x]) << x << "," << y;
  }
}

TEST(Clip, NothingOutsideTheClipIsTouched) {
  // The view covers the first 30 rows of a larger buffer; the rest are guard rows.
  constexpr std::uint32_t w = 40, h = 30;
  // 34 rows of 40 pixels: the view uses the first 30 rows, and the last 4 lie past its end.
  std::vector<std::uint8_t> buffer(w * (h + 4) * 4, 0);
  // Filled with a varying non-zero pattern rather than zeros, so that even a stray write of
  // transparent black shows as a change.
  for (std::size_t i = 0; i < buffer.size(); ++i) buffer[i] = static_cast<std::uint8_t>(i * 7 % 251);
  const std::vector<std::uint8_t> before = buffer;
  auto view = PixmapMut::from_bytes(buffer, w, h);
  ASSERT_TRUE(view);
  const IntRect clip{7, 5, 23, 19};
  Pixmap image = blank(16, 16);
  image.fill({0.2f, 0.9f, 0.3f, 1.0f});

  // Shapes reaching far outside the clip and the pixmap on every side.
  fill_path(*view, *PathBuilder::from_circle(20, 15, 40), white, Transform::identity(), clip);
  fill_rect(*view, {-100, -100, 500, 500}, Paint::solid({1, 0, 0, 0.5f}), Transform::identity(), clip);
  fill_rect(*view, {-100, -100, 500, 500}, Paint::solid({0, 0, 1, 1}, false), Transform::from_rotate(10), clip);
  stroke_path(*view, *PathBuilder::from_rect({2, 2, 36, 26}), white, {9.0f, 4.0f, LineCap::round, LineJoin::round},
              Transform::identity(), clip);
  draw_pixmap(*view, 0, 0, image.as_ref(), {}, Transform::from_rotate_at(30, 8, 8).post_scale(4, 4), clip);
  draw_pixmap(*view, -3, -2, image.as_ref(), {1.0f, BlendMode::source, FilterQuality::bilinear}, Transform::identity(),
              clip);

  int changed_inside = 0;
  for (std::uint32_t y = 0; y < h + 4; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      for (int k = 0; k < 4; ++k) {
        const std::size_t i = (std::size_t(y) * w + x) * 4 + k;
        // Bytes inside the clip may change; every other byte, guard rows included, must keep its
        // starting value.
        if (clip.contains(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
          changed_inside += buffer[i] != before[i];
        } else {
          ASSERT_EQ(buffer[i], before[i]) << "pixel " << x << "," << y << " outside the clip changed";
        }
      }
    }
  }
  // A lower bound on bytes changed inside the clip, so drawing that silently did nothing also
  // fails.
  EXPECT_GT(changed_inside, 16 * 14 * 3);
}

TEST(Clip, RandomGeometryStaysInsideTheClip) {
  // Random paths, strokes and transforms, many reaching outside: nothing outside the clip may
  // change, and translucent paint never builds up past one layer.
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  auto next = [&]() {
    // An xorshift step with shifts 13, 7 and 17.
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;
    // Takes 24 bits of the state and divides by 2^24, giving a float in [0, 1) that float holds
    // exactly.
    return static_cast<float>((state >> 40) & 0xFFFFFF) / 16777216.0f;
  };
  // Coordinates fall in [-30, 90) against a 64 x 48 pixmap, so many points lie outside it.
  auto coord = [&]() { return next() * 120.0f - 30.0f; };
  for (int round = 0; round < 300; ++round) {
    Pixmap p = blank(64, 48);
    // The clip's first two fields fall in [0, 30) and [0, 20).
    const IntRect clip{static_cast<std::int32_t>(next() * 30), static_cast<std::int32_t>(next() * 20),
                       34 + static_cast<std::int32_t>(next() * 30), 28 + static_cast<std::int32_t>(next() * 20)};
    PathBuilder pb;
    const int pieces = 1 + static_cast<int>(next() * 8);
    for (int i = 0; i < pieces; ++i) {
      const float pick = next();
      // Piece odds: 15 per cent move, 40 line, 25 quadratic, 10 close, 10 circle.
      if (pick < 0.15f) {
        pb.move_to(coord(), coord());
      } else if (pick < 0.55f) {
        pb.line_to(coord(), coord());
      } else if (pick < 0.8f) {
        pb.quad_to(coord(), coord(), coord(), coord());
      } else if (pick < 0.9f) {
        pb.close();
      } else {
        pb.push_circle(coord(), coord(), next() * 40.0f);
      }
    }
    auto path = pb.finish();
    // Rounds whose pieces finish() rejects, such as a lone move, are skipped.
    if (!path) continue;
    const Transform t = Transform::from_translate(coord() * 0.3f, coord() * 0.3f)
                            .pre_concat(Transform::from_rotate(next() * 360.0f))
                            .pre_scale(0.2f + next() * 2.0f, 0.2f + next() * 2.0f);
    // Half-alpha white, anti-aliased four times in five.
    const Paint paint = Paint::solid({1.0f, 1.0f, 1.0f, 0.5f}, next() < 0.8f);
    // Even rounds fill; odd rounds stroke, with widths 0.3 to 12.3 and miter limits 1 to 7.
    if (round % 2 == 0) {
      fill_path(p.as_mut(), *path, paint, t, clip);
    } else {
      const Stroke stroke{0.3f + next() * 12.0f, 1.0f + next() * 6.0f, next() < 0.5f ? LineCap::butt : LineCap::round,
                          next() < 0.5f ? LineJoin::miter : LineJoin::round};
      stroke_path(p.as_mut(), *path, paint, stroke, t, clip);
    }
    for (std::uint32_t y = 0; y < p.height(); ++y) {
      for (std::uint32_t x = 0; x < p.width(); ++x) {
        const auto a = p.pixel(x, y).a;
        if (!clip.contains(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y))) {
          ASSERT_EQ(a, 0) << "round " << round << " pixel " << x << "," << y;
        }
        // Half-alpha white on transparent gives at most 128; anything higher means a pixel was
        // blended more than once.
        ASSERT_LE(a, 128) << "round " << round << " pixel " << x << "," << y;
      }
    }
  }
}

TEST(Clip, HugeAndInvalidGeometryDrawsNothingOrStaysBounded) {
  Pixmap p = blank(16, 16);
  // Non-finite transforms and widths, empty rectangles.
  fill_rect(p.as_mut(), {0, 0, 10, 10}, white, Transform::from_scale(NAN, 1));
  fill_rect(p.as_mut(), {0, 0, -10, 10}, white, Transform::identity());
  fill_rect(p.as_mut(), {0, 0, INFINITY, 10}, white, Transform::identity());
  // Only the width is given, so the remaining Stroke fields are left to their defaults.
  stroke_path(p.as_mut(), *PathBuilder::from_rect({2, 2, 5, 5}), white, {NAN}, Transform::identity());
  stroke_path(p.as_mut(), *PathBuilder::from_rect({2, 2, 5, 5}), white, {0.0f}, Transform::identity());
  // 1e38 x 1e10 overflows float to infinity, so the combined scale is not finite.
  fill_path(p.as_mut(), *PathBuilder::from_circle(5, 5, 3), white, Transform::from_scale(1e38f, 1e38f).post_scale(1e10f, 1));
  // Every one of these calls must leave the pixmap fully transparent.
  EXPECT_EQ(covered_area(p), 0.0);
  // Very large but finite geometry only costs the clip.
  fill_path(p.as_mut(), *PathBuilder::from_circle(0, 0, 1e9f), white, Transform::identity());
  // A circle of radius 1e9 at the origin covers all 16 x 16 = 256 pixels.
  EXPECT_NEAR(covered_area(p), 256.0, 0.01);
}

TEST(PathBuilding, EmptyOrNonFiniteInputYieldsNoPath) {
  EXPECT_FALSE(PathBuilder().finish());
  {
    PathBuilder pb;
    pb.move_to(1, 2);
    EXPECT_FALSE(pb.finish()) << "a lone move";
  }
  {
    PathBuilder pb;
    pb.move_to(1, 2);
    pb.line_to(NAN, 3);
    EXPECT_FALSE(pb.finish());
  }
  {
    PathBuilder pb;
    pb.move_to(0, 0);
    pb.quad_to(1, INFINITY, 2, 2);
    EXPECT_FALSE(pb.finish());
  }
  EXPECT_FALSE(PathBuilder::from_circle(0, 0, -1));
  EXPECT_FALSE(PathBuilder::from_circle(0, 0, NAN));
  EXPECT_FALSE(PathBuilder::from_circle(0, 0, 0));
  EXPECT_FALSE(PathBuilder::from_rect({0, 0, 0, 5}));
  {
    // A segment after a close starts again where the closed contour began.
    PathBuilder pb;
    pb.move_to(1, 1);
    pb.line_to(5, 1);
    pb.close();
    pb.line_to(5, 5);
    auto path = pb.finish();
    ASSERT_TRUE(path);
    // After close, line_to opens a new contour with an implicit move to the closed contour's
    // start, (1, 1). close adds no point, so that move is points()[2].
    const std::vector<PathVerb> verbs{PathVerb::move, PathVerb::line, PathVerb::close, PathVerb::move, PathVerb::line};
    EXPECT_EQ(path->verbs(), verbs);
    EXPECT_EQ(path->points()[2].x, 1.0f);
    EXPECT_EQ(path->points()[2].y, 1.0f);
  }
  {
    PathBuilder pb;
    pb.line_to(3, 4);  // starts from the origin
    auto path = pb.finish();
    ASSERT_TRUE(path);
    // An implicit move plus the line, and bounds spanning 0..3 by 0..4.
    EXPECT_EQ(path->verbs().size(), 2u);
    EXPECT_EQ(path->bounds().w, 3.0f);
    EXPECT_EQ(path->bounds().h, 4.0f);
  }
}

TEST(Transforms, RoundTripAndComposition) {
  const Transform cases[] = {
      Transform::identity(),
      Transform::from_translate(3.5f, -7.25f),
      Transform::from_scale(1.25f, 0.5f),
      Transform::from_rotate(37.0f),
      Transform::from_rotate_at(-120.0f, 24.0f, 24.0f),
      Transform::from_row(1.5f, 0.3f, -0.2f, 0.8f, 10.0f, -4.0f),
      Transform::from_translate(100.0f, 50.0f).pre_scale(1.5f, 1.5f).pre_concat(Transform::from_rotate_at(200.0f, 3, 4)),
  };
  const Point probes[] = {{0, 0}, {1, 0}, {0, 1}, {-13.5f, 42.25f}, {300.0f, -120.0f}};
  for (const Transform& t : cases) {
    // Every case must be invertible. Mapping a probe forward and back, or through
    // t.pre_concat(inverse), must return it within 1e-3, even for far probes such as (300, -120).
    auto inv = t.invert();
    ASSERT_TRUE(inv);
    for (Point p : probes) {
      const Point back = inv->map_point(t.map_point(p));
      EXPECT_NEAR(back.x, p.x, 1e-3);
      EXPECT_NEAR(back.y, p.y, 1e-3);
      const Point same = t.pre_concat(*inv).map_point(p);
      EXPECT_NEAR(same.x, p.x, 1e-3);
      EXPECT_NEAR(same.y, p.y, 1e-3);
    }
  }
  // A zero scale is singular, and a NaN translation must also refuse to invert.
  EXPECT_FALSE(Transform::from_scale(0.0f, 1.0f).invert());
  EXPECT_FALSE(Transform::from_translate(NAN, 0.0f).invert());

  // Rotation is clockwise on screen, about the given point, and exact on quarter turns.
  const Point r = Transform::from_rotate(90.0f).map_point({1.0f, 0.0f});
  // Compared exactly: (1, 0) must land on (0, 1) with no rounding residue.
  EXPECT_EQ(r.x, 0.0f);
  EXPECT_EQ(r.y, 1.0f);
  const Point c = Transform::from_rotate_at(73.0f, 5.0f, -2.0f).map_point({5.0f, -2.0f});
  EXPECT_NEAR(c.x, 5.0f, 1e-5);
  EXPECT_NEAR(c.y, -2.0f, 1e-5);
  // pre_concat applies its argument first: scale, then translate.
  const Point s = Transform::from_translate(10.0f, 0.0f).pre_scale(2.0f, 2.0f).map_point({1.0f, 1.0f});
  // Scale first, so (1, 1) becomes (2, 2), then (12, 2).
  EXPECT_EQ(s.x, 12.0f);
  EXPECT_EQ(s.y, 2.0f);
  const Point q = Transform::from_translate(10.0f, 0.0f).post_scale(2.0f, 2.0f).map_point({1.0f, 1.0f});
  // post_scale applies after the translation: (1, 1) becomes (11, 1), then (22, 2).
  EXPECT_EQ(q.x, 22.0f);
  EXPECT_EQ(q.y, 2.0f);
  // Scaling by 3 and then rotating stretches every direction by exactly 3, since rotation keeps
  // lengths.
  EXPECT_NEAR(Transform::from_rotate(33.0f).pre_scale(3.0f, 3.0f).max_scale(), 3.0f, 1e-5);
}

}  // namespace
}  // namespace mosswork::raster
