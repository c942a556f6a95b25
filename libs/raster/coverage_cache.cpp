/*
 * Caches coverage runs per shape, where a shape is its path, its stroke settings if any, its
 * transform, clip and anti-aliasing flag. find hashes the shape and scans that bucket, because
 * different shapes can share a hash. Entries compare floats by their bit patterns, so the hash and
 * the equality test agree. store copies the shape's data into an owned Entry and charges its byte
 * size against the budget. An entry larger than the whole budget is dropped. When the total would
 * overflow, the entire cache is cleared before the insert. Use installs a cache as the thread's
 * current one and puts back the one it replaced, so uses nest.
 */
#include "raster/coverage_cache.h"

#include <algorithm>
#include <bit>

#include "raster/internal.h"

namespace mosswork::raster {

namespace {

// Trivially destructible, so nothing runs when a thread or the module goes away.
thread_local CoverageCache* current_cache = nullptr;

// Floats are compared and hashed by their bits: equal bits give equal coverage.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

struct Hasher {
  // Each value is folded in by an add-and-shift combine and then a 64-bit multiply, so
  // neighbouring values spread across the hash.
  std::uint64_t h = 0x9E3779B97F4A7C15ull;
  void add(std::uint64_t v) {
    h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ull;
  }
};

std::uint64_t hash_of(const CoverageShape& s) {
  Hasher h;
  // The stroke flag goes in first, so a fill and a stroke of the same path hash apart.
  h.add(s.stroke != nullptr);
  if (s.stroke) {
    h.add(bits(s.stroke->width) | std::uint64_t{bits(s.stroke->miter_limit)} << 32);
    h.add(static_cast<std::uint64_t>(s.stroke->line_cap) | static_cast<std::uint64_t>(s.stroke->line_join) << 8);
  }
  const Transform& t = s.transform;
  h.add(bits(t.sx) | std::uint64_t{bits(t.kx)} << 32);
  h.add(bits(t.ky) | std::uint64_t{bits(t.sy)} << 32);
  h.add(bits(t.tx) | std::uint64_t{bits(t.ty)} << 32);
  // Clip edges are cast to 32 bits before being packed in pairs, so negative edges keep their
  // bits.
  h.add(static_cast<std::uint32_t>(s.clip.left) | std::uint64_t{static_cast<std::uint32_t>(s.clip.top)} << 32);
  h.add(static_cast<std::uint32_t>(s.clip.right) | std::uint64_t{static_cast<std::uint32_t>(s.clip.bottom)} << 32);
  h.add(s.anti_alias);
  for (const Point& p : s.path.points()) h.add(bits(p.x) | std::uint64_t{bits(p.y)} << 32);
  for (const PathVerb v : s.path.verbs()) h.add(static_cast<std::uint64_t>(v));
  return h.h;
}

bool same_transform(const Transform& a, const Transform& b) {
  // Comparing bits means 0.0 and −0.0 count as different, exactly as they hash.
  return bits(a.sx) == bits(b.sx) && bits(a.kx) == bits(b.kx) && bits(a.ky) == bits(b.ky) &&
         bits(a.sy) == bits(b.sy) && bits(a.tx) == bits(b.tx) && bits(a.ty) == bits(b.ty);
}

bool same_points(const std::vector<Point>& a, const std::vector<Point>& b) {
  // The four-iterator form also returns false when the lengths differ.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](Point p, Point q) { return bits(p.x) == bits(q.x) && bits(p.y) == bits(q.y); });
}

}  // namespace

struct CoverageCache::Entry {
  bool stroked;
  Stroke stroke;
  Transform transform;
  IntRect clip;
  bool anti_alias;
  std::vector<PathVerb> verbs;
  std::vector<Point> points;
  CoverageRuns runs;

  bool matches(const CoverageShape& s) const {
    if (stroked != (s.stroke != nullptr) || anti_alias != s.anti_alias) return false;
    if (stroked && (bits(stroke.width) != bits(s.stroke->width) ||
                    bits(stroke.miter_limit) != bits(s.stroke->miter_limit) ||
                    stroke.line_cap != s.stroke->line_cap || stroke.line_join != s.stroke->line_join)) {
      return false;
    }
    return clip.left == s.clip.left && clip.top == s.clip.top && clip.right == s.clip.right &&
           clip.bottom == s.clip.bottom && same_transform(transform, s.transform) && verbs == s.path.verbs() &&
           same_points(points, s.path.points());
  }

  // Counts the Entry plus the contents of its vectors and run bytes, by element count; the table's
  // own nodes are not counted.
  std::size_t size_bytes() const {
    return sizeof(Entry) + verbs.size() * sizeof(PathVerb) + points.size() * sizeof(Point) +
           runs.runs.size() * sizeof(CoverageRuns::Run) + runs.bytes.size();
  }
};

CoverageCache::CoverageCache(std::size_t budget) : scan_buffers_(std::make_unique<detail::ScanBuffers>()), budget_(budget) {}

CoverageCache::~CoverageCache() {
  // A destroyed cache must not stay installed as the thread's current one.
  if (current_cache == this) current_cache = nullptr;
}

const CoverageRuns* CoverageCache::find(const CoverageShape& shape) const {
  const auto found = table_.find(hash_of(shape));
  if (found == table_.end()) return nullptr;
  for (const auto& entry : found->second)
    if (entry->matches(shape)) return &entry->runs;
  return nullptr;
}

void CoverageCache::store(const CoverageShape& shape, CoverageRuns runs) {
  auto entry = std::make_unique<Entry>(Entry{shape.stroke != nullptr, shape.stroke ? *shape.stroke : Stroke{},
                                             shape.transform, shape.clip, shape.anti_alias, shape.path.verbs(),
                                             shape.path.points(), std::move(runs)});
  const std::size_t bytes = entry->size_bytes();
  if (bytes > budget_) return;
  // Budget 1000, used 900, new entry 200: everything is cleared, and afterwards 200 bytes are in
  // use.
  if (size_ + bytes > budget_) clear();
  table_[hash_of(shape)].push_back(std::move(entry));
  size_ += bytes;
  ++entries_;
}

void CoverageCache::clear() {
  table_.clear();
  size_ = 0;
  entries_ = 0;
}

CoverageCache* CoverageCache::current() { return current_cache; }

// The previous pointer is saved first so the destructor can restore it.
CoverageCache::Use::Use(CoverageCache& cache) : previous_(current_cache) { current_cache = &cache; }

CoverageCache::Use::~Use() { current_cache = previous_; }

}  // namespace mosswork::raster
