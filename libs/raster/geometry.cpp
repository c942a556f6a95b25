/*
 * Implements the out-of-line parts of the integer rectangle and the affine transform: clipping one
 * rectangle by another, building rotations, composing and inverting transforms, and bounding how
 * far a transform stretches a length. Composition, inversion and the stretch bound work in double
 * and round each coefficient back to float once. Rotation about a point reuses the origin rotation
 * between two translations.
 */
#include "raster/geometry.h"

#include <algorithm>
#include <cmath>

namespace mosswork::raster {

IntRect IntRect::intersect(const IntRect& other) const {
  IntRect r{std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
            std::min(bottom, other.bottom)};
  // An empty overlap collapses to the all-zero rectangle, so callers never see inverted bounds.
  // For example, [0, 10) and [20, 30) would give left 20 and right 10.
  if (r.empty()) return {};
  return r;
}

Transform Transform::from_rotate(float degrees) {
  // fmod keeps the sign of its input, so -90 stays -90 until the next line lifts it to 270; 450
  // reduces exactly to 90.
  double turn = std::fmod(static_cast<double>(degrees), 360.0);
  if (turn < 0.0) turn += 360.0;
  double s = 0.0;
  double c = 1.0;
  // Quarter turns are exact so that rotated grids stay on pixel boundaries.
  if (turn == 0.0) {
    s = 0.0, c = 1.0;
  } else if (turn == 90.0) {
    s = 1.0, c = 0.0;
  } else if (turn == 180.0) {
    s = 0.0, c = -1.0;
  } else if (turn == 270.0) {
    s = -1.0, c = 0.0;
  } else {
    const double radians = turn * (3.14159265358979323846 / 180.0);
    s = std::sin(radians);
    c = std::cos(radians);
  }
  // Writes x' = c x - s y and y' = s x + c y; at 90 degrees (1, 0) goes to (0, 1), which is
  // clockwise when y grows downwards.
  return {static_cast<float>(c), static_cast<float>(-s), static_cast<float>(s), static_cast<float>(c),
          0.0f, 0.0f};
}

Transform Transform::from_rotate_at(float degrees, float cx, float cy) {
  // Read right to left: (cx, cy) is moved to the origin, rotated, then moved back, so the centre
  // maps to itself.
  return from_translate(cx, cy).pre_concat(from_rotate(degrees)).pre_translate(-cx, -cy);
}

Transform Transform::concat(const Transform& a, const Transform& b) {
  const double asx = a.sx, akx = a.kx, aky = a.ky, asy = a.sy, atx = a.tx, aty = a.ty;
  const double bsx = b.sx, bkx = b.kx, bky = b.ky, bsy = b.sy, btx = b.tx, bty = b.ty;
  // The product of the two linear parts, plus a's mapping of b's translation, so the result sends
  // p to a(b(p)).
  return {static_cast<float>(asx * bsx + akx * bky), static_cast<float>(asx * bkx + akx * bsy),
          static_cast<float>(aky * bsx + asy * bky), static_cast<float>(aky * bkx + asy * bsy),
          static_cast<float>(asx * btx + akx * bty + atx), static_cast<float>(aky * btx + asy * bty + aty)};
}

bool Transform::is_identity() const {
  return sx == 1.0f && kx == 0.0f && ky == 0.0f && sy == 1.0f && tx == 0.0f && ty == 0.0f;
}

bool Transform::is_finite() const {
  return std::isfinite(sx) && std::isfinite(kx) && std::isfinite(ky) && std::isfinite(sy) &&
         std::isfinite(tx) && std::isfinite(ty);
}

std::optional<Transform> Transform::invert() const {
  if (!is_finite()) return std::nullopt;
  const double a = sx, b = kx, c = ky, d = sy, e = tx, f = ty;
  const double det = a * d - b * c;
  // A zero or overflowing determinant leaves no usable inverse.
  if (det == 0.0 || !std::isfinite(det)) return std::nullopt;
  const double inv = 1.0 / det;
  const double nsx = d * inv, nkx = -b * inv, nky = -c * inv, nsy = a * inv;
  // The inverse translation is minus the inverse linear part applied to (e, f).
  const double ntx = -(nsx * e + nkx * f), nty = -(nky * e + nsy * f);
  Transform r{static_cast<float>(nsx), static_cast<float>(nkx), static_cast<float>(nky),
              static_cast<float>(nsy), static_cast<float>(ntx), static_cast<float>(nty)};
  // A tiny determinant can give coefficients that overflow when rounded to float.
  if (!r.is_finite()) return std::nullopt;
  return r;
}

float Transform::max_scale() const {
  // Largest singular value of the linear part.
  const double a = sx, b = kx, c = ky, d = sy;
  const double sum = a * a + b * b + c * c + d * d;
  const double det = a * d - b * c;
  // sum is the trace of the linear part's transpose times itself and det squared is its
  // determinant; this takes that matrix's largest eigenvalue. The clamp guards against rounding
  // below zero. For example, scale (2, 3) gives sum 13, det 6 and disc 25, so sqrt((13 + 5) / 2) =
  // 3.
  const double disc = std::max(0.0, sum * sum - 4.0 * det * det);
  return static_cast<float>(std::sqrt((sum + std::sqrt(disc)) * 0.5));
}

}  // namespace mosswork::raster
