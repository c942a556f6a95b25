#pragma once

// A memory of the coverage that fills and strokes produced. Coverage depends only on the path,
// the stroke, the transform, the clip and anti-aliasing, so drawing the same shape again (a
// repaint of controls that did not change) replays the remembered runs through the paint
// instead of rasterising anew: the pixels come out exactly as a fresh rasterisation would.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "raster/geometry.h"
#include "raster/path.h"

namespace mosswork::raster {

namespace detail {
struct ScanBuffers;
}

// Everything a fill's or a stroke's coverage depends on (no stroke: a fill).
struct CoverageShape {
  const Path& path;
  const Stroke* stroke;
  Transform transform;
  IntRect clip;
  bool anti_alias;
};

// The runs one rasterisation handed to its paint, in order.
struct CoverageRuns {
  static constexpr std::uint32_t full = 0xFFFFFFFFu;
  struct Run {
    std::int32_t y, x, length;
    std::uint32_t offset;  // of the run's coverage bytes, or `full` for full coverage
  };
  std::vector<Run> runs;
  std::vector<std::uint8_t> bytes;
};

class CoverageCache {
 public:
  // Past `budget` bytes the cache starts again empty.
  explicit CoverageCache(std::size_t budget = 16u << 20);
  ~CoverageCache();
  CoverageCache(const CoverageCache&) = delete;
  CoverageCache& operator=(const CoverageCache&) = delete;

  const CoverageRuns* find(const CoverageShape& shape) const;
  void store(const CoverageShape& shape, CoverageRuns runs);
  void clear();
  std::size_t size_bytes() const { return size_; }
  std::size_t entries() const { return entries_; }

  // Working memory for the rasterisations on this cache's thread, kept between shapes.
  detail::ScanBuffers& scan_buffers() { return *scan_buffers_; }

  // The cache that fills and strokes on this thread use, if any.
  static CoverageCache* current();

  // Makes a cache the current one on this thread while the Use lives.
  class Use {
   public:
    explicit Use(CoverageCache& cache);
    ~Use();
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

   private:
    CoverageCache* previous_;
  };

 private:
  struct Entry;
  std::unordered_map<std::uint64_t, std::vector<std::unique_ptr<Entry>>> table_;
  std::unique_ptr<detail::ScanBuffers> scan_buffers_;
  std::size_t budget_;
  std::size_t size_ = 0;
  std::size_t entries_ = 0;
};

}  // namespace mosswork::raster
