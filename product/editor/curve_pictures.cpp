/*
 * Generates the twelve curve pictures. Each curve index picks an input mapping (c / 3) and a shape
 * (c % 3). curve_polyline samples the result at 97 inputs and writes them as one-decimal text,
 * parse_curve_points reads that text back, and curve_polylines stores the points with the band of
 * inputs each curve takes. draw_curve_cell scales those 0..100 points into a design box and tints
 * the band before stroking the line.
 */
#include "product/editor/curve_pictures.h"

#include <cmath>

#include "raster/draw.h"
#include "raster/path.h"
#include "support/number_text.h"

namespace korvo {
namespace {

enum class Row : std::uint8_t { plain, bipolar, abs, unipolar };
enum class Shape : std::uint8_t { lin, exp, log };

// Maps g through the row first, then the shape. exp squares g and keeps its sign; log takes the
// signed square root; both still pass through -1, 0 and 1. Example: bipolar exp at g = 0.75 gives
// 0.5, then 0.25.
float shaped(float g, Row row, Shape shape) {
  switch (row) {
    case Row::plain: break;
    case Row::bipolar: g = 2.0f * g - 1.0f; break;
    case Row::abs: g = std::fabs(g); break;
    case Row::unipolar: g = (g + 1.0f) / 2.0f; break;
  }
  switch (shape) {
    case Shape::lin: return g;
    case Shape::exp: return g * std::fabs(g);
    case Shape::log: return (g < 0.0f ? -1.0f : 1.0f) * std::sqrt(std::fabs(g));
  }
  return g;
}

}  // namespace

std::string curve_polyline(std::size_t curve) {
  if (curve >= CURVE_COUNT) curve = 0;
  const auto row = static_cast<Row>(curve / 3);
  const auto shape = static_cast<Shape>(curve % 3);
  // The bipolar row samples g over 0..1, since its mapping spreads that onto -1..1; the others
  // sample -1..1. Example: curve 0 at i = 1 gives g = -1 + 2/96, so x = 1.0 and y = 99.0.
  const float d = row == Row::bipolar ? 0.0f : -1.0f;
  std::string text;
  for (std::size_t i = 0; i < CURVE_POINTS; ++i) {
    const float g = static_cast<float>(i) / 96.0f * (1.0f - d) + d;
    const float x = (g + 1.0f) * 50.0f;
    const float y = (1.0f - shaped(g, row, shape)) * 50.0f;
    if (i) text += ' ';
    text += mosswork::format_fixed(x, 1) + "," + mosswork::format_fixed(y, 1);
  }
  return text;
}

std::vector<CurvePoint> parse_curve_points(std::string_view text) {
  std::vector<CurvePoint> points;
  while (!text.empty()) {
    const std::size_t gap = text.find(' ');
    const std::string_view piece = text.substr(0, gap);
    // A last piece with no following space empties the text and ends the loop; the empty pieces
    // between doubled spaces have no comma and are skipped.
    text = gap == std::string_view::npos ? std::string_view{} : text.substr(gap + 1);
    const std::size_t comma = piece.find(',');
    if (comma == std::string_view::npos) continue;
    const auto x = mosswork::parse_decimal(piece.substr(0, comma));
    const auto y = mosswork::parse_decimal(piece.substr(comma + 1));
    if (x && y) points.emplace_back(*x, *y);
  }
  return points;
}

std::vector<CurvePicture> curve_polylines() {
  std::vector<CurvePicture> pictures;
  for (std::size_t c = 0; c < CURVE_COUNT; ++c) {
    // Bipolar curves start at x = 50, so their band covers the right half only.
    const bool bipolar = c / 3 == 1;
    pictures.push_back({parse_curve_points(curve_polyline(c)), bipolar ? 50.0f : 0.0f, bipolar ? 50.0f : 100.0f});
  }
  return pictures;
}

void draw_curve_cell(mosswork::raster::PixmapMut target, const mosswork::DesignRect& box, std::size_t k, std::uint32_t rgba,
                     const mosswork::raster::Transform& transform, const std::vector<CurvePicture>& pictures) {
  if (k >= pictures.size()) return;
  const CurvePicture& picture = pictures[k];
  const auto r = static_cast<std::uint8_t>(rgba), g = static_cast<std::uint8_t>(rgba >> 8),
             b = static_cast<std::uint8_t>(rgba >> 16), a = static_cast<std::uint8_t>(rgba >> 24);
  const mosswork::raster::Rect band{box.x + picture.x_min / 100.0f * box.width, box.y, picture.x_w / 100.0f * box.width,
                          box.height};
  mosswork::raster::fill_rect(target, band, mosswork::raster::Paint::solid(mosswork::raster::Color::from_rgba8(r, g, b, 28)), transform);
  mosswork::raster::PathBuilder path;
  for (std::size_t i = 0; i < picture.points.size(); ++i) {
    const float x = box.x + picture.points[i].first / 100.0f * box.width;
    const float y = box.y + picture.points[i].second / 100.0f * box.height;
    if (i == 0) path.move_to(x, y);
    else path.line_to(x, y);
  }
  const auto line = path.finish();
  // With no points the band is still drawn and only the stroke is skipped.
  if (!line) return;
  const mosswork::raster::Stroke stroke{1.2f, 4.0f, mosswork::raster::LineCap::butt, mosswork::raster::LineJoin::round};
  mosswork::raster::stroke_path(target, *line, mosswork::raster::Paint::solid(mosswork::raster::Color::from_rgba8(r, g, b, a)), stroke, transform);
}

}  // namespace korvo
