/*
 * Draws rectangles, paths, strokes and pixmaps into a premultiplied RGBA pixmap. Each public
 * operation checks its input and works out a clip, then with_sink builds a sink for the paint:
 * SolidSink for a colour, or PatternSink, which samples a pixmap through PatternSampler. A sink
 * takes one row run at a time, either with a coverage byte per pixel or as a fully covered run,
 * and blends it into the target. Paths and strokes go through fill_shape, which replays the runs
 * the thread's CoverageCache holds for the shape, or else rasterises its edges and stores a
 * recording. Rectangles under an axis-aligned transform compute their own coverage, and pixmaps at
 * whole-pixel offsets are copied without sampling.
 */
#include "raster/draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/coverage_cache.h"
#include "raster/internal.h"
#include "support/convert.h"

namespace mosswork::raster {

namespace {

using detail::EdgeList;

// Blends one premultiplied source pixel with coverage v into p.
inline void blend_over(std::uint8_t* p, const std::uint8_t* s, std::uint32_t v) {
  std::uint32_t sr = s[0], sg = s[1], sb = s[2], sa = s[3];
  // Coverage scales all four premultiplied channels first. Example: an opaque source at coverage
  // 128 gives sa = div255(255 * 128) = 128.
  if (v != 255) {
    sr = div255(sr * v), sg = div255(sg * v), sb = div255(sb * v), sa = div255(sa * v);
  }
  // A result that is still opaque replaces the pixel outright.
  if (sa == 255) {
    p[0] = static_cast<std::uint8_t>(sr), p[1] = static_cast<std::uint8_t>(sg);
    p[2] = static_cast<std::uint8_t>(sb), p[3] = 255;
    return;
  }
  // Otherwise the destination keeps (255 - sa) / 255 of itself; with sa = 128 it keeps 127/255.
  const std::uint32_t inv = 255 - sa;
  p[0] = static_cast<std::uint8_t>(sr + div255(p[0] * inv));
  p[1] = static_cast<std::uint8_t>(sg + div255(p[1] * inv));
  p[2] = static_cast<std::uint8_t>(sb + div255(p[2] * inv));
  p[3] = static_cast<std::uint8_t>(sa + div255(p[3] * inv));
}

// Source mode replaces rather than composites: the pixel becomes a coverage-weighted mix of source
// and destination, so full coverage copies the source even where it is transparent.
inline void blend_source(std::uint8_t* p, const std::uint8_t* s, std::uint32_t v) {
  if (v == 255) {
    std::memcpy(p, s, 4);
    return;
  }
  const std::uint32_t inv = 255 - v;
  for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(div255(s[k] * v + p[k] * inv));
}

// Sink for one premultiplied colour. The rasteriser calls operator() with a coverage byte per
// pixel, or full for a run known to be fully covered. solid_row points at a buffer owned by
// with_sink, so a sink is only usable inside that call.
struct SolidSink {
  PixmapMut target;
  std::uint8_t color[4];
  BlendMode mode;

  void operator()(std::int32_t y, std::int32_t x, std::int32_t len, const std::uint8_t* cov) const {
    std::uint8_t* p = target.row(static_cast<std::uint32_t>(y)) + std::size_t(x) * 4;
    if (mode == BlendMode::source) {
      for (std::int32_t i = 0; i < len; ++i, p += 4) blend_source(p, color, cov[i]);
      return;
    }
    // An opaque colour at coverage 255 writes the colour word directly; lower coverage still
    // blends.
    if (color[3] == 255) {
      std::uint32_t word;
      std::memcpy(&word, color, 4);
      for (std::int32_t i = 0; i < len; ++i, p += 4) {
        if (cov[i] == 255) {
          std::memcpy(p, &word, 4);
        } else {
          blend_over(p, color, cov[i]);
        }
      }
      return;
    }
    for (std::int32_t i = 0; i < len; ++i, p += 4) blend_over(p, color, cov[i]);
  }

  // A run of full coverage.
  void full(std::int32_t y, std::int32_t x, std::int32_t len) const {
    std::uint8_t* p = target.row(static_cast<std::uint32_t>(y)) + std::size_t(x) * 4;
    // In source mode, or with an opaque colour, a fully covered pixel simply becomes the colour.
    // solid_row only grows, and only its new tail is filled, so the earlier part already holds the
    // colour.
    if (mode == BlendMode::source || color[3] == 255) {
      // Copy from a row of the colour, grown as needed.
      if (solid_row->size() < std::size_t(len) * 4) {
        const std::size_t old = solid_row->size() / 4;
        solid_row->resize(std::size_t(len) * 4);
        for (std::size_t i = old; i < std::size_t(len); ++i) std::memcpy(solid_row->data() + i * 4, color, 4);
      }
      std::memcpy(p, solid_row->data(), std::size_t(len) * 4);
      return;
    }
    // Four channels at once in 16-bit lanes; (n + 128 + ((n + 128) >> 8)) >> 8 rounds n / 255
    // exactly as div255 does.
    const std::uint64_t inv = 255 - color[3];
    std::uint32_t source;
    std::memcpy(&source, color, 4);
    // The mask spreads the pixel's bytes into 16-bit lanes: bytes 0 and 2 stay where they are, and
    // bytes 1 and 3, moved up 24 bits, land in the upper lanes. Each lane is multiplied by inv and
    // rounded, the halves are folded back, and the colour is added. The largest lane value is 255
    // * 255 + 128 + 254, which fits in 16 bits. Adding the colour cannot carry between bytes,
    // because each premultiplied channel is at most alpha.
    constexpr std::uint64_t lanes = 0x00FF00FF00FF00FFull;
    for (std::int32_t i = 0; i < len; ++i, p += 4) {
      std::uint32_t d;
      std::memcpy(&d, p, 4);
      std::uint64_t x = d;
      x = (x | (x << 24)) & lanes;
      std::uint64_t t = x * inv + 0x0080008000800080ull;
      t = ((t + ((t >> 8) & lanes)) >> 8) & lanes;
      const std::uint32_t out = static_cast<std::uint32_t>(t | (t >> 24)) + source;
      std::memcpy(p, &out, 4);
    }
  }

  // Borrowed from with_sink; it is listed last, after mode, in the brace initialiser there.
  std::vector<std::uint8_t>* solid_row;
};

// Rounds to the nearest byte. NaN and non-positive values give 0, and values of 255 or more give
// 255.
inline std::uint8_t to_byte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<std::uint8_t>(v + 0.5f);
}

// Samples a pixmap for device pixels through an inverse transform (device to image space).
class PatternSampler {
 public:
  PatternSampler(const Pattern& pattern, const Transform& inverse)
      : image_(pattern.pixmap), quality_(pattern.quality), opacity_(pattern.opacity), inv_(inverse) {}

  // Sampling happens at device pixel centres, so row y is sampled at y + 0.5.
  void shade(std::int32_t y, std::int32_t x, std::int32_t len, std::uint8_t* out) const {
    const float py = static_cast<float>(y) + 0.5f;
    switch (quality_) {
      case FilterQuality::bilinear: run<FilterQuality::bilinear>(py, x, len, out); break;
      case FilterQuality::bicubic: run<FilterQuality::bicubic>(py, x, len, out); break;
    }
  }

 private:
  // floor() for values already clamped to a small range (no library call on the SSE2 baseline).
  static std::int32_t floor_int(float v) {
    // Truncation goes toward zero, so negative values are stepped down: -1.25 truncates to -1,
    // which lies above -1.25, so the result is -2.
    const std::int32_t i = static_cast<std::int32_t>(v);
    return static_cast<float>(i) > v ? i - 1 : i;
  }

  template <FilterQuality Quality>
  void run(float py, std::int32_t x, std::int32_t len, std::uint8_t* out) const {
    const float w = static_cast<float>(image_.width());
    const float h = static_cast<float>(image_.height());
    const bool opaque = opacity_ >= 1.0f;
    for (std::int32_t i = 0; i < len; ++i, out += 4) {
      const float px = static_cast<float>(x + i) + 0.5f;
      // Image-space position; pixel centres sit at half-integers. Clamping keeps far-away
      // positions on the repeated edge without overflowing the integer conversions.
      const float u = std::clamp(inv_.sx * px + inv_.kx * py + inv_.tx, -2.0f, w + 2.0f);
      const float v = std::clamp(inv_.ky * px + inv_.sy * py + inv_.ty, -2.0f, h + 2.0f);
      // Subtracting 0.5 turns pixel-centre coordinates into texel indices, so u = 3.5 lands
      // exactly on texel 3.
      if constexpr (Quality == FilterQuality::bilinear) {
        bilinear(u - 0.5f, v - 0.5f, out);
      } else {
        float c[4];
        bicubic(u - 0.5f, v - 0.5f, c);
        // The float result is converted to bytes, and each colour channel is capped at alpha so
        // the pixel stays premultiplied.
        out[3] = to_byte(c[3]);
        for (int k = 0; k < 3; ++k) out[k] = std::min(out[3], to_byte(c[k]));
      }
      // Opacity below 1 scales alpha and colours alike. Colours are capped at the scaled alpha so
      // rounding cannot lift them above it.
      if (!opaque) {
        const std::uint8_t a = to_byte(out[3] * opacity_);
        for (int k = 0; k < 3; ++k) out[k] = std::min(a, to_byte(out[k] * opacity_));
        out[3] = a;
      }
    }
  }

  // Out-of-range coordinates clamp to the nearest edge texel, which repeats the border outward.
  const std::uint8_t* texel(std::int32_t ix, std::int32_t iy) const {
    ix = std::clamp(ix, 0, static_cast<std::int32_t>(image_.width()) - 1);
    iy = std::clamp(iy, 0, static_cast<std::int32_t>(image_.height()) - 1);
    return image_.row(static_cast<std::uint32_t>(iy)) + std::size_t(ix) * 4;
  }

  // Weights in 1/256 steps, rounded after each direction; exact on pixel centres.
  void bilinear(float u, float v, std::uint8_t* out) const {
    // Example: u = 2.75 gives ix = 2 and wx = 192, so the right neighbour weighs 192/256 and the
    // left one 64/256. When the fraction rounds up, wx can reach 256 and ax becomes 0.
    const std::int32_t ix = floor_int(u), iy = floor_int(v);
    const std::uint32_t wx = static_cast<std::uint32_t>((u - static_cast<float>(ix)) * 256.0f + 0.5f);
    const std::uint32_t wy = static_cast<std::uint32_t>((v - static_cast<float>(iy)) * 256.0f + 0.5f);
    const std::uint32_t ax = 256 - wx, ay = 256 - wy;
#if defined(__SSE2__)
    // The vector path needs all four neighbours inside the image. Near the edges the scalar path
    // below clamps each texel instead.
    if (ix >= 0 && iy >= 0 && ix + 1 < static_cast<std::int32_t>(image_.width()) &&
        iy + 1 < static_cast<std::int32_t>(image_.height())) {
      // Inside the image: both pairs of neighbours are adjacent in memory.
      const std::uint8_t* r0 = image_.row(static_cast<std::uint32_t>(iy)) + std::size_t(ix) * 4;
      const std::uint8_t* r1 = r0 + std::size_t(image_.width()) * 4;
      const __m128i zero = _mm_setzero_si128();
      const __m128i half = _mm_set1_epi16(128);
      const __m128i weights = _mm_set_epi16(static_cast<short>(wx), static_cast<short>(wx), static_cast<short>(wx),
                                            static_cast<short>(wx), static_cast<short>(ax), static_cast<short>(ax),
                                            static_cast<short>(ax), static_cast<short>(ax));
      // Each 8-byte load takes two neighbouring texels as eight 16-bit lanes. The weights put ax
      // on the first texel and wx on the second, and the 8-byte shift adds the halves, the same
      // sum the scalar top and bottom compute. Sums peak at 255 * 256 + 128, which fits an
      // unsigned lane.
      __m128i top = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r0)), zero), weights);
      __m128i bottom = _mm_mullo_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r1)), zero), weights);
      top = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top, _mm_srli_si128(top, 8)), half), 8);
      bottom = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(bottom, _mm_srli_si128(bottom, 8)), half), 8);
      __m128i mix = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(static_cast<short>(ay))),
                                  _mm_mullo_epi16(bottom, _mm_set1_epi16(static_cast<short>(wy))));
      mix = _mm_srli_epi16(_mm_add_epi16(mix, half), 8);
      // Unsigned saturating packing narrows the lanes back to bytes; the low four bytes are the
      // pixel.
      const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(mix, mix));
      std::memcpy(out, &packed, 4);
      return;
    }
#endif
    const std::uint8_t* p00 = texel(ix, iy);
    const std::uint8_t* p10 = texel(ix + 1, iy);
    const std::uint8_t* p01 = texel(ix, iy + 1);
    const std::uint8_t* p11 = texel(ix + 1, iy + 1);
    for (int k = 0; k < 4; ++k) {
      const std::uint32_t top = (p00[k] * ax + p10[k] * wx + 128) >> 8;
      const std::uint32_t bottom = (p01[k] * ax + p11[k] * wx + 128) >> 8;
      out[k] = static_cast<std::uint8_t>((top * ay + bottom * wy + 128) >> 8);
    }
  }

  // Weights for the taps at offsets -1, 0, 1 and 2 around the sample. They sum to 1, and at t = 0
  // they are 0, 1, 0, 0, so sampling at a pixel centre reproduces the source.
  static void catmull_rom(float t, float* w) {
    const float t2 = t * t, t3 = t2 * t;
    w[0] = -0.5f * t3 + t2 - 0.5f * t;
    w[1] = 1.5f * t3 - 2.5f * t2 + 1.0f;
    w[2] = -1.5f * t3 + 2.0f * t2 + 0.5f * t;
    w[3] = 0.5f * t3 - 0.5f * t2;
  }

  void bicubic(float u, float v, float* c) const {
    const std::int32_t fu = floor_int(u), fv = floor_int(v);
    float wu[4], wv[4];
    catmull_rom(u - static_cast<float>(fu), wu);
    catmull_rom(v - static_cast<float>(fv), wv);
    // The 4x4 window starts one texel before the floor position on each axis.
    const std::int32_t ix = fu - 1, iy = fv - 1;
    c[0] = c[1] = c[2] = c[3] = 0.0f;
    for (int j = 0; j < 4; ++j) {
      float row[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      for (int i = 0; i < 4; ++i) {
        const std::uint8_t* t = texel(ix + i, iy + j);
        for (int k = 0; k < 4; ++k) row[k] += t[k] * wu[i];
      }
      for (int k = 0; k < 4; ++k) c[k] += row[k] * wv[j];
    }
    // Catmull-Rom overshoots at hard edges: keep the result a valid premultiplied pixel.
    c[3] = std::clamp(c[3], 0.0f, 255.0f);
    for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k], 0.0f, c[3]);
  }

  PixmapRef image_;
  FilterQuality quality_;
  float opacity_;
  Transform inv_;
};

// Sink for a pattern. Each run is first shaded into scratch, which grows to the longest run seen
// and is then reused, and the shaded pixels are then blended with the coverage.
struct PatternSink {
  PixmapMut target;
  const PatternSampler* sampler;
  BlendMode mode;
  std::vector<std::uint8_t>* scratch;

  void operator()(std::int32_t y, std::int32_t x, std::int32_t len, const std::uint8_t* cov) const {
    if (scratch->size() < std::size_t(len) * 4) scratch->resize(std::size_t(len) * 4);
    std::uint8_t* src = scratch->data();
    sampler->shade(y, x, len, src);
    std::uint8_t* p = target.row(static_cast<std::uint32_t>(y)) + std::size_t(x) * 4;
    if (mode == BlendMode::source) {
      for (std::int32_t i = 0; i < len; ++i, p += 4, src += 4) blend_source(p, src, cov[i]);
    } else {
      for (std::int32_t i = 0; i < len; ++i, p += 4, src += 4) blend_over(p, src, cov[i]);
    }
  }

  // For a fully covered run, source mode copies the shaded pixels. Source-over copies opaque ones,
  // skips transparent ones and blends the rest.
  void full(std::int32_t y, std::int32_t x, std::int32_t len) const {
    if (scratch->size() < std::size_t(len) * 4) scratch->resize(std::size_t(len) * 4);
    std::uint8_t* src = scratch->data();
    sampler->shade(y, x, len, src);
    std::uint8_t* p = target.row(static_cast<std::uint32_t>(y)) + std::size_t(x) * 4;
    if (mode == BlendMode::source) {
      std::memcpy(p, src, std::size_t(len) * 4);
    } else {
      for (std::int32_t i = 0; i < len; ++i, p += 4, src += 4) {
        if (src[3] == 255) {
          std::memcpy(p, src, 4);
        } else if (src[3] != 0) {
          blend_over(p, src, 255);
        }
      }
    }
  }
};

// The pixmap's bounds, narrowed by the optional clip.
IntRect effective_clip(const PixmapMut& target, const std::optional<IntRect>& clip) {
  IntRect r = target.bounds();
  if (clip) r = r.intersect(*clip);
  return r;
}

// Runs `draw` with the sink for the paint; nothing when the paint can draw nothing.
template <typename Draw>
void with_sink(PixmapMut target, const Paint& paint, const Transform& transform, Draw&& draw) {
  // A transparent colour with source-over changes nothing, so nothing is drawn. In source mode it
  // still draws, and fades covered pixels toward transparent.
  if (const Color* color = std::get_if<Color>(&paint.shader)) {
    const PremultipliedColorU8 c = color->premultiply();
    if (c.a == 0 && paint.blend_mode == BlendMode::source_over) return;
    std::vector<std::uint8_t> solid_row;
    draw(SolidSink{target, {c.r, c.g, c.b, c.a}, paint.blend_mode, &solid_row});
    return;
  }
  // The sampler, scratch and solid_row are locals here, so a sink stays valid only for the
  // duration of draw.
  const Pattern& pattern = std::get<Pattern>(paint.shader);
  // Negative opacity fails the same test.
  if (!(pattern.opacity >= 0.0f)) return;  // NaN
  Pattern p = pattern;
  p.opacity = std::min(p.opacity, 1.0f);
  // Device-to-image mapping: the pattern's own transform is applied before the drawing transform,
  // and the product is inverted. A singular product draws nothing.
  const auto inverse = transform.pre_concat(pattern.transform).invert();
  if (!inverse) return;
  PatternSampler sampler(p, *inverse);
  std::vector<std::uint8_t> scratch;
  draw(PatternSink{target, &sampler, paint.blend_mode, &scratch});
}

// Hands a sink's runs on while keeping a copy of them.
template <typename Sink>
struct RecordingSink {
  const Sink& sink;
  CoverageRuns* record;

  void operator()(std::int32_t y, std::int32_t x, std::int32_t len, const std::uint8_t* cov) const {
    // The offset is the byte count before appending, so each run's bytes sit together in call
    // order. Full runs store no bytes.
    record->runs.push_back({y, x, len, static_cast<std::uint32_t>(record->bytes.size())});
    record->bytes.insert(record->bytes.end(), cov, cov + len);
    sink(y, x, len, cov);
  }
  void full(std::int32_t y, std::int32_t x, std::int32_t len) const {
    record->runs.push_back({y, x, len, CoverageRuns::full});
    sink.full(y, x, len);
  }
};

// Fills the edges that `build` gives for `shape`, or replays the coverage the thread's cache
// remembers for it.
template <typename Build>
void fill_shape(PixmapMut target, const CoverageShape& shape, const Paint& paint, Build&& build) {
  // A cache hit replays the recorded runs through this paint's sink without calling build, so one
  // remembered shape can be redrawn with any paint.
  with_sink(target, paint, shape.transform, [&](const auto& sink) {
    CoverageCache* const cache = CoverageCache::current();
    if (cache) {
      if (const CoverageRuns* runs = cache->find(shape)) {
        for (const CoverageRuns::Run& run : runs->runs) {
          if (run.offset == CoverageRuns::full) {
            sink.full(run.y, run.x, run.length);
          } else {
            sink(run.y, run.x, run.length, runs->bytes.data() + run.offset);
          }
        }
        return;
      }
    }
    // Without a cache, local buffers serve this shape only. With a cache, its buffers keep their
    // capacity from one shape to the next.
    detail::ScanBuffers own;
    detail::ScanBuffers& buffers = cache ? cache->scan_buffers() : own;
    EdgeList& edges = buffers.edges;
    // Clearing drops the previous shape's edges and outline state. finish_outline runs only after
    // build, so it sees every edge.
    edges.clear();
    build(buffers);
    edges.finish_outline();
    if (!cache) {
      detail::rasterize(edges, shape.clip, shape.anti_alias, buffers, sink);
      return;
    }
    // The recording lives in the shared buffers and is cleared, not freed.
    CoverageRuns& record = buffers.record;
    record.runs.clear();
    record.bytes.clear();
    detail::rasterize(edges, shape.clip, shape.anti_alias, buffers,
                      RecordingSink<std::decay_t<decltype(sink)>>{sink, &record});
    // Stored at its exact size; the scratch keeps its memory for the next shape.
    cache->store(shape, CoverageRuns{{record.runs.begin(), record.runs.end()}, {record.bytes.begin(), record.bytes.end()}});
  });
}

// Coverage of pixel cells by [lo, hi) along one axis.
float cell_cover(std::int32_t cell, float lo, float hi) {
  // Example: cell 3 with lo = 2.25 and hi = 3.5 gives a = 3 and b = 3.5, so the cover is 0.5.
  const float a = std::max(static_cast<float>(cell), lo);
  const float b = std::min(static_cast<float>(cell + 1), hi);
  return b > a ? b - a : 0.0f;
}

}  // namespace

void fill_rect(PixmapMut target, Rect rect, const Paint& paint, const Transform& transform,
               std::optional<IntRect> clip) {
  // NaN sizes fail the > 0 tests as well.
  if (!std::isfinite(rect.x) || !std::isfinite(rect.y) || !std::isfinite(rect.w) || !std::isfinite(rect.h) ||
      !(rect.w > 0.0f) || !(rect.h > 0.0f) || !transform.is_finite()) {
    return;
  }
  const IntRect bounds = effective_clip(target, clip);
  if (bounds.empty()) return;
  // A rotating or skewing transform turns the rectangle into a path and fills it through
  // fill_path.
  if (!transform.is_axis_aligned()) {
    if (auto path = PathBuilder::from_rect(rect)) fill_path(target, *path, paint, transform, clip);
    return;
  }
  // Either corner may map to either side, because the transform can flip an axis; min and max sort
  // them out.
  const Point a = transform.map_point({rect.x, rect.y});
  const Point b = transform.map_point({rect.x + rect.w, rect.y + rect.h});
  // Limit to just outside the clip so that huge rectangles cost no more than the clip.
  const auto limit_x = [&](float v) {
    return std::clamp(v, static_cast<float>(bounds.left) - 1.0f, static_cast<float>(bounds.right) + 1.0f);
  };
  const auto limit_y = [&](float v) {
    return std::clamp(v, static_cast<float>(bounds.top) - 1.0f, static_cast<float>(bounds.bottom) + 1.0f);
  };
  const float l = limit_x(std::min(a.x, b.x)), r = limit_x(std::max(a.x, b.x));
  const float t = limit_y(std::min(a.y, b.y)), btm = limit_y(std::max(a.y, b.y));
  if (!(r > l) || !(btm > t)) return;
  std::int32_t x0, x1, y0, y1;
  // Anti-aliased edges take in every partly covered pixel. Otherwise a pixel is in when its centre
  // lies in [l, r): with l = 2.4 and r = 5.5, the pixels are 2 to 4.
  if (paint.anti_alias) {
    x0 = static_cast<std::int32_t>(std::floor(l)), x1 = static_cast<std::int32_t>(std::ceil(r));
    y0 = static_cast<std::int32_t>(std::floor(t)), y1 = static_cast<std::int32_t>(std::ceil(btm));
  } else {
    x0 = static_cast<std::int32_t>(std::ceil(l - 0.5f)), x1 = static_cast<std::int32_t>(std::ceil(r - 0.5f));
    y0 = static_cast<std::int32_t>(std::ceil(t - 0.5f)), y1 = static_cast<std::int32_t>(std::ceil(btm - 0.5f));
  }
  x0 = std::max(x0, bounds.left), x1 = std::min(x1, bounds.right);
  y0 = std::max(y0, bounds.top), y1 = std::min(y1, bounds.bottom);
  if (x1 <= x0 || y1 <= y0) return;
  // At least one column remains here, so width - 1 below cannot wrap.
  const std::size_t width = static_cast<std::size_t>(x1 - x0);
  std::vector<float> horizontal(width, 1.0f);
  if (paint.anti_alias) {
    for (std::size_t i = 0; i < width; ++i) horizontal[i] = cell_cover(x0 + static_cast<std::int32_t>(i), l, r);
  }
  // Columns fully covered horizontally: [full_first, full_last].
  std::size_t full_first = 0, full_last = width - 1;
  while (full_first < width && horizontal[full_first] < 1.0f) ++full_first;
  while (full_last > full_first && horizontal[full_last] < 1.0f) --full_last;
  // No fully covered column: full_first > full_last turns off the full-row shortcut.
  if (full_first == width) full_last = 0, full_first = 1;
  std::vector<std::uint8_t> row(width);
  with_sink(target, paint, transform, [&](const auto& sink) {
    // -1 never equals a cover value, so the first row always computes row.
    float last_vertical = -1.0f;
    for (std::int32_t y = y0; y < y1; ++y) {
      const float vertical = paint.anti_alias ? cell_cover(y, t, btm) : 1.0f;
      if (vertical != last_vertical) {
        for (std::size_t i = 0; i < width; ++i) {
          const float c = horizontal[i] * vertical;
          // Coverage rounds to a byte; a cover of 0.5 gives 128.
          row[i] = c >= 1.0f ? 255 : static_cast<std::uint8_t>(c * 255.0f + 0.5f);
        }
        last_vertical = vertical;
      }
      // A fully covered row is at most three calls: partial columns on each side and one full run
      // between them.
      if (vertical >= 1.0f && full_last >= full_first) {
        // Partial columns at the ends, one full run between them.
        if (full_first > 0) sink(y, x0, static_cast<std::int32_t>(full_first), row.data());
        sink.full(y, x0 + static_cast<std::int32_t>(full_first), static_cast<std::int32_t>(full_last - full_first + 1));
        if (full_last + 1 < width) {
          sink(y, x0 + static_cast<std::int32_t>(full_last + 1), static_cast<std::int32_t>(width - full_last - 1),
               row.data() + full_last + 1);
        }
        continue;
      }
      // Other rows are split into runs of non-zero coverage. Thin vertical cover can round columns
      // down to 0, and those columns are skipped.
      std::size_t i = 0;
      while (i < width) {
        while (i < width && row[i] == 0) ++i;
        const std::size_t start = i;
        while (i < width && row[i] != 0) ++i;
        if (i > start) {
          sink(y, x0 + static_cast<std::int32_t>(start), static_cast<std::int32_t>(i - start), row.data() + start);
        }
      }
    }
  });
}

void fill_path(PixmapMut target, const Path& path, const Paint& paint, const Transform& transform,
               std::optional<IntRect> clip) {
  if (!transform.is_finite()) return;
  // The shape carries the clipped bounds and the anti-aliasing flag, because the cache looks
  // coverage up by them.
  const CoverageShape shape{path, nullptr, transform, effective_clip(target, clip), paint.anti_alias};
  if (shape.clip.empty()) return;
  fill_shape(target, shape, paint,
             [&](detail::ScanBuffers& buffers) { detail::path_edges(path, transform, buffers.edges); });
}

void stroke_path(PixmapMut target, const Path& path, const Paint& paint, const Stroke& stroke,
                 const Transform& transform, std::optional<IntRect> clip) {
  if (!transform.is_finite()) return;
  const CoverageShape shape{path, &stroke, transform, effective_clip(target, clip), paint.anti_alias};
  if (shape.clip.empty()) return;
  fill_shape(target, shape, paint, [&](detail::ScanBuffers& buffers) {
    detail::stroke_edges(path, stroke, transform, buffers.edges, buffers.stroke);
  });
}

void draw_pixmap(PixmapMut target, std::int32_t x, std::int32_t y, PixmapRef image, const PixmapPaint& paint,
                 const Transform& transform, std::optional<IntRect> clip) {
  // Rejects NaN and negative opacity.
  if (!(paint.opacity >= 0.0f)) return;
  const Transform total = transform.pre_translate(static_cast<float>(x), static_cast<float>(y));
  if (!total.is_finite()) return;
  const IntRect bounds = effective_clip(target, clip);
  if (bounds.empty()) return;
  // Whole-pixel placement at full opacity: every filter gives back the source pixels.
  if (total.sx == 1.0f && total.sy == 1.0f && total.kx == 0.0f && total.ky == 0.0f && paint.opacity >= 1.0f &&
      std::floor(total.tx) == total.tx && std::floor(total.ty) == total.ty) {
    // Positions are widened to 64 bits, so adding the image size cannot overflow. The intersection
    // with the clip gives the copied rectangle.
    const std::int64_t ox = saturating_cast<std::int64_t>(total.tx);
    const std::int64_t oy = saturating_cast<std::int64_t>(total.ty);
    const std::int64_t l = std::max<std::int64_t>(ox, bounds.left);
    const std::int64_t r = std::min<std::int64_t>(ox + image.width(), bounds.right);
    const std::int64_t t = std::max<std::int64_t>(oy, bounds.top);
    const std::int64_t b = std::min<std::int64_t>(oy + image.height(), bounds.bottom);
    if (r <= l || b <= t) return;
    const std::size_t count = static_cast<std::size_t>(r - l);
    for (std::int64_t row = t; row < b; ++row) {
      // The source row and column are relative to the image's placed corner (ox, oy).
      const std::uint8_t* s = image.row(static_cast<std::uint32_t>(row - oy)) + std::size_t(l - ox) * 4;
      std::uint8_t* p = target.row(static_cast<std::uint32_t>(row)) + std::size_t(l) * 4;
      if (paint.blend_mode == BlendMode::source) {
        std::memcpy(p, s, count * 4);
      } else {
        for (std::size_t i = 0; i < count; ++i, p += 4, s += 4) {
          if (s[3] == 255) {
            std::memcpy(p, s, 4);
          } else if (s[3] != 0) {
            blend_over(p, s, 255);
          }
        }
      }
    }
    return;
  }
  // General case: the image becomes a pattern placed at (x, y), and a rectangle of its size is
  // filled through transform. Anti-aliasing softens the image's edges when it is scaled or
  // rotated.
  Paint fill;
  fill.shader = Pattern{image, paint.quality, paint.opacity, Transform::from_translate(static_cast<float>(x),
                                                                                       static_cast<float>(y))};
  fill.blend_mode = paint.blend_mode;
  fill.anti_alias = true;
  fill_rect(target, Rect{static_cast<float>(x), static_cast<float>(y), static_cast<float>(image.width()),
                         static_cast<float>(image.height())},
            fill, transform, clip);
}

}  // namespace mosswork::raster
