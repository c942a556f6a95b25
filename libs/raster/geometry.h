#pragma once

#include <cstdint>
#include <optional>

namespace mosswork::raster {

struct Point {
  float x = 0.0f;
  float y = 0.0f;
};

// A rectangle in user space: origin and size.
struct Rect {
  float x = 0.0f;
  float y = 0.0f;
  float w = 0.0f;
  float h = 0.0f;
};

// A half-open rectangle of device pixels: [left, right) x [top, bottom).
struct IntRect {
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  bool empty() const { return right <= left || bottom <= top; }
  IntRect intersect(const IntRect& other) const;
  bool contains(std::int32_t x, std::int32_t y) const {
    return x >= left && x < right && y >= top && y < bottom;
  }
};

// Affine transform (sx, kx, ky, sy, tx, ty):
//   x' = sx * x + kx * y + tx
//   y' = ky * x + sy * y + ty
struct Transform {
  float sx = 1.0f;
  float kx = 0.0f;
  float ky = 0.0f;
  float sy = 1.0f;
  float tx = 0.0f;
  float ty = 0.0f;

  static Transform identity() { return {}; }
  static Transform from_row(float sx, float kx, float ky, float sy, float tx, float ty) {
    return {sx, kx, ky, sy, tx, ty};
  }
  static Transform from_translate(float tx, float ty) { return {1.0f, 0.0f, 0.0f, 1.0f, tx, ty}; }
  static Transform from_scale(float sx, float sy) { return {sx, 0.0f, 0.0f, sy, 0.0f, 0.0f}; }
  // Rotation by `degrees` (clockwise on screen, where y grows downwards) about the origin.
  static Transform from_rotate(float degrees);
  // Rotation by `degrees` about the point (cx, cy).
  static Transform from_rotate_at(float degrees, float cx, float cy);

  // concat(a, b) applies b first, then a.
  static Transform concat(const Transform& a, const Transform& b);
  // this x other: `other` is applied first (the new transform works in other's input space).
  Transform pre_concat(const Transform& other) const { return concat(*this, other); }
  // other x this: `other` is applied after this one.
  Transform post_concat(const Transform& other) const { return concat(other, *this); }
  Transform pre_translate(float x, float y) const { return pre_concat(from_translate(x, y)); }
  Transform pre_scale(float x, float y) const { return pre_concat(from_scale(x, y)); }
  Transform post_translate(float x, float y) const { return post_concat(from_translate(x, y)); }
  Transform post_scale(float x, float y) const { return post_concat(from_scale(x, y)); }

  bool is_identity() const;
  bool is_finite() const;
  // No skew or rotation terms.
  bool is_axis_aligned() const { return kx == 0.0f && ky == 0.0f; }
  // The inverse, or nothing when the transform is singular or not finite.
  std::optional<Transform> invert() const;

  Point map_point(Point p) const {
    return {sx * p.x + kx * p.y + tx, ky * p.x + sy * p.y + ty};
  }
  // The largest factor by which the transform stretches a length (an upper bound).
  float max_scale() const;
};

}  // namespace mosswork::raster
