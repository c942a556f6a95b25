#pragma once

// Pictures of the twelve matrix slot curves: each curve's transfer function drawn in a
// 100 x 100 box (input -1..1 left to right, output +1..-1 top to bottom) with a band
// over the inputs it takes. The points pass through a one-decimal text form, so drawing
// uses them rounded to 0.1 box units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mosswork-core/faceplate.h"
#include "mosswork/overlays/list.h"
#include "raster/geometry.h"
#include "raster/pixmap.h"

namespace korvo {

inline constexpr std::size_t CURVE_COUNT = 12;
inline constexpr std::size_t CURVE_POINTS = 97;

using CurvePoint = std::pair<float, float>;

struct CurvePicture {
  std::vector<CurvePoint> points;
  float x_min = 0.0f;
  float x_w = 100.0f;
};

// The text form of curve c's points ("0.0,100.0 1.0,99.0 ..."); c of 12 or more is curve 0.
std::string curve_polyline(std::size_t curve);
// "x,y" pieces separated by spaces, read back; pieces that do not read are skipped.
std::vector<CurvePoint> parse_curve_points(std::string_view text);
// All twelve pictures in curve order.
std::vector<CurvePicture> curve_polylines();

// Draws curve `k` into a design box in RGBA8 colour `rgba` (red in the low byte); nothing
// for k of 12 or more.
void draw_curve_cell(mosswork::raster::PixmapMut target, const mosswork::DesignRect& box, std::size_t k, std::uint32_t rgba,
                     const mosswork::raster::Transform& transform, const std::vector<CurvePicture>& pictures);

// The pictures as the matrix table's cells and choice lists draw them.
class CurvePainter final : public mosswork::RowIcon {
 public:
  CurvePainter() : pictures_(curve_polylines()) {}
  void paint(mosswork::raster::PixmapMut target, const mosswork::DesignRect& box, std::size_t row, std::uint32_t colour,
             const mosswork::raster::Transform& transform) override {
    draw_curve_cell(target, box, row, colour, transform, pictures_);
  }
  const std::vector<CurvePicture>& pictures() const { return pictures_; }

 private:
  std::vector<CurvePicture> pictures_;
};

}  // namespace korvo
