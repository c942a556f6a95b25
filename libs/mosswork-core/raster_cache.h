#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "mosswork-core/assets.h"
#include "mosswork-core/skin.h"
#include "raster/color.h"
#include "raster/pixmap.h"
#include "support/cell.h"

namespace mosswork {

// The variant for a wanted scale among candidate scales (in stored order): the smallest scale
// at or above it, else the largest below it; the first of equal scales. Nothing when empty.
std::optional<std::size_t> choose_variant(std::span<const float> scales, float wanted);

// One built image of a frame at one device scale.
struct RasterEntry {
  raster::Pixmap pixels;
  float scale = 0.0f;
  std::uint8_t state = 0;        // 0 complete; 1 built while a named asset was missing
  std::uint64_t generation = 0;  // the AssetStore generation at build time
};

// The image of one SkinFrame at up to two device scales, most recently used last.
class RasterCache {
 public:
  // Drawn when no variant is available: the faceplate background and its pages.
  static constexpr raster::Color FACEPLATE_FALLBACK{32.0f / 255.0f, 32.0f / 255.0f, 36.0f / 255.0f, 1.0f};

  // The frame must outlive the cache. Skin frames use a transparent fallback.
  explicit RasterCache(const SkinFrame& frame, raster::Color fallback = raster::Color::transparent())
      : frame_(&frame), fallback_(fallback) {}

  // Asks the store for the preferred variant's asset when it is a missing named asset.
  void request(float scale, AssetStore& store) const;
  void request(float scale) const;

  // The frame at a device scale: max(1, round(design size x scale)) pixels, decoded from the
  // nearest stored variant from above and resampled to that size. The view stays valid until
  // the cache changes. A corrupt embedded PNG is fatal.
  raster::PixmapRef image_at(float scale, AssetStore& store) { return entry_at(scale, store).pixels.as_ref(); }
  raster::PixmapRef image_at(float scale);
  const RasterEntry& entry_at(float scale, AssetStore& store);
  const RasterEntry& entry_at(float scale);

  // As the compositor's backdrop.
  std::pair<float, float> size() const { return {frame_->width, frame_->height}; }
  raster::PixmapRef pixmap_at(float scale) { return image_at(scale); }

  const std::vector<RasterEntry>& entries() const { return entries_; }
  const SkinFrame& frame() const { return *frame_; }
  raster::Color fallback() const { return fallback_; }

  // Device size of the frame at a scale.
  static std::pair<std::uint32_t, std::uint32_t> device_size(const SkinFrame& frame, float scale);

 private:
  std::vector<RasterEntry> entries_;
  const SkinFrame* frame_;
  raster::Color fallback_;
};

// The raster caches of one Skin, shared by every widget of that skin.
struct SkinRasters {
  std::vector<RasterCache> caches;  // one per frame, in frame order
  std::optional<float> scale;       // the device scale assets were last requested for
  const Skin* skin = nullptr;

  explicit SkinRasters(const Skin& skin);

  // The registry's set for this very Skin record (by identity), else a new set added to it.
  // An entry in use at that moment is fatal.
  static SharedCell<SkinRasters> get(std::vector<SharedCell<SkinRasters>>& registry, const Skin& skin);
};

using SkinRasterRegistry = std::vector<SharedCell<SkinRasters>>;

}  // namespace mosswork
