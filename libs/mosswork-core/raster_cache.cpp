/*
 * Makes pixmaps of a skin frame at a device scale. Each image variant has a scale and either
 * embedded PNG bytes or the name of an asset. entry_at borrows the thread's asset store, decodes
 * the closest variant that can be drawn now, and resamples it to the device size. An entry is
 * marked provisional when the preferred asset is missing or nothing can be drawn, and kept at most
 * two at a time, most recent last. request only asks the store for the preferred asset.
 * SkinRasters holds one cache per frame, and get shares one set per skin through a registry.
 */
#include "mosswork-core/raster_cache.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <string>

#include "raster/draw.h"
#include "raster/png.h"
#include "support/convert.h"
#include "support/fatal.h"

namespace mosswork {

namespace {

// Bit equality: 0.0 and -0.0 are different keys, and a NaN scale matches itself.
bool same_scale(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

std::string scale_text(float scale) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, scale);
  return std::string(buffer, result.ptr);
}

raster::Pixmap create_or_die(std::uint32_t width, std::uint32_t height) {
  auto pixmap = raster::Pixmap::create(width, height);
  // Stops the program rather than returning an empty pixmap.
  if (!pixmap) fatal("faceplate has non-zero size");
  return std::move(*pixmap);
}

std::vector<float> scales_of(const std::vector<ScaledImage>& variants) {
  std::vector<float> scales;
  scales.reserve(variants.size());
  for (const ScaledImage& v : variants) scales.push_back(v.scale);
  return scales;
}

// Stops the program if the store is already borrowed. A caller that holds the store must use the
// overloads that take it.
Cell<AssetStore>::Borrow borrow_store(const SharedCell<AssetStore>& store) {
  auto borrowed = store->try_borrow();
  if (!borrowed) fatal("the asset store is already in use");
  return std::move(*borrowed);
}

}  // namespace

// Picks the smallest scale at or above the wanted one, else the largest below it; ties keep the
// first index. Example: scales {1, 2, 3} with wanted 1.5 give 2, and with wanted 4 give 3. An
// empty list gives nullopt, and a NaN entry never passes either test.
std::optional<std::size_t> choose_variant(std::span<const float> scales, float wanted) {
  std::optional<std::size_t> up, down;
  for (std::size_t i = 0; i < scales.size(); ++i) {
    const float s = scales[i];
    if (s >= wanted) {
      if (!up || s < scales[*up]) up = i;
    } else if (s < wanted) {
      if (!down || s > scales[*down]) down = i;
    }
  }
  return up ? up : down;
}

std::pair<std::uint32_t, std::uint32_t> RasterCache::device_size(const SkinFrame& frame, float scale) {
  // Rounded, and at least one pixel: a width of 300 at scale 1.5 gives 450.
  return {std::max<std::uint32_t>(1, saturating_round<std::uint32_t>(frame.width * scale)),
          std::max<std::uint32_t>(1, saturating_round<std::uint32_t>(frame.height * scale))};
}

void RasterCache::request(float scale, AssetStore& store) const {
  const auto scales = scales_of(frame_->variants);
  const auto preferred = choose_variant(scales, scale);
  if (!preferred) return;
  const ScaledImage& variant = frame_->variants[*preferred];
  // Only notes an asset the store lacks; nothing is decoded or cached here.
  if (const auto* name = std::get_if<std::string>(&variant.source); name != nullptr && !store.get(*name)) {
    store.note(*name);
  }
}

void RasterCache::request(float scale) const {
  const auto store = AssetStore::for_thread();
  auto borrowed = borrow_store(store);
  request(scale, *borrowed);
}

raster::PixmapRef RasterCache::image_at(float scale) { return entry_at(scale).pixels.as_ref(); }

const RasterEntry& RasterCache::entry_at(float scale) {
  const auto store = AssetStore::for_thread();
  auto borrowed = borrow_store(store);
  return entry_at(scale, *borrowed);
}

const RasterEntry& RasterCache::entry_at(float scale, AssetStore& store) {
  const std::uint64_t generation = store.generation();
  // A hit moves to the end: most recently used.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const RasterEntry& e = entries_[i];
    // A complete entry (state 0) is always reused. A provisional one is reused only while the
    // store's generation is unchanged, so it is rebuilt after the store changes.
    if (same_scale(e.scale, scale) && (e.state == 0 || e.generation == generation)) {
      std::rotate(entries_.begin() + static_cast<std::ptrdiff_t>(i), entries_.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                  entries_.end());
      return entries_.back();
    }
  }
  // Drops stale entries for this scale, so the cache never holds two of the same scale.
  std::erase_if(entries_, [&](const RasterEntry& e) { return same_scale(e.scale, scale); });

  const auto [width, height] = device_size(*frame_, scale);
  const auto& variants = frame_->variants;
  const auto scales = scales_of(variants);

  // The preferred variant may be an asset that has not arrived yet.
  bool missing = false;
  if (const auto preferred = choose_variant(scales, scale)) {
    if (const auto* name = std::get_if<std::string>(&variants[*preferred].source);
        name != nullptr && !store.get(*name)) {
      store.note(*name);
      missing = true;
    }
  }

  // What can be drawn now: embedded variants and assets the store holds.
  std::vector<std::size_t> candidates;
  std::vector<float> candidate_scales;
  // Indexed by variant, not by candidate, so it stays in step with variants.
  std::vector<AssetStore::Bytes> held(variants.size());
  for (std::size_t i = 0; i < variants.size(); ++i) {
    if (const auto* name = std::get_if<std::string>(&variants[i].source)) {
      held[i] = store.get(*name);
      if (!held[i]) continue;
    }
    candidates.push_back(i);
    candidate_scales.push_back(variants[i].scale);
  }

  std::optional<raster::Pixmap> image;
  // Still provisional when a lesser variant stands in for the missing preferred one.
  std::uint8_t state = missing ? 1 : 0;
  if (const auto chosen = choose_variant(candidate_scales, scale)) {
    const std::size_t index = candidates[*chosen];
    const ScaledImage& variant = variants[index];
    const std::span<const std::uint8_t> png =
        held[index] ? std::span<const std::uint8_t>(*held[index]) : std::get<std::span<const std::uint8_t>>(variant.source);
    auto decoded = raster::decode_png(png);
    if (!decoded) {
      const std::string origin = held[index] ? std::get<std::string>(variant.source) : std::string("embedded");
      fatal("faceplate PNG for scale " + scale_text(variant.scale) + " (" + origin + ") is corrupt: " + decoded.error());
    }
    if (decoded->width() == width && decoded->height() == height) {
      image = std::move(*decoded);
    } else {
      raster::Pixmap resampled = create_or_die(width, height);
      // Stretches to the exact device size, and each axis may scale differently.
      const float sx = static_cast<float>(width) / static_cast<float>(decoded->width());
      const float sy = static_cast<float>(height) / static_cast<float>(decoded->height());
      raster::draw_pixmap(resampled.as_mut(), 0, 0, decoded->as_ref(),
                          {1.0f, raster::BlendMode::source, raster::FilterQuality::bicubic},
                          raster::Transform::from_scale(sx, sy));
      image = std::move(resampled);
    }
  } else {
    // With nothing drawable, a plain fallback colour fills the frame, marked provisional.
    image = create_or_die(width, height);
    image->fill(fallback_);
    state = 1;
  }

  // Checked before the push: with two entries already, the oldest at the front goes, leaving two.
  const bool evict = entries_.size() >= 2;
  entries_.push_back(RasterEntry{std::move(*image), scale, state, generation});
  if (evict) entries_.erase(entries_.begin());
  return entries_.back();
}

SkinRasters::SkinRasters(const Skin& s) : skin(&s) {
  caches.reserve(s.frames.size());
  for (const SkinFrame& frame : s.frames) caches.emplace_back(frame);
}

// Matches by skin address, so each Skin object gets one shared raster set. Stops the program if
// any entry is borrowed during the scan.
SharedCell<SkinRasters> SkinRasters::get(std::vector<SharedCell<SkinRasters>>& registry, const Skin& skin) {
  for (const auto& entry : registry) {
    auto borrowed = entry->try_borrow();
    if (!borrowed) fatal("a skin raster set is already in use");
    if ((*borrowed)->skin == &skin) return entry;
  }
  auto created = make_shared_cell<SkinRasters>(skin);
  registry.push_back(created);
  return created;
}

}  // namespace mosswork
