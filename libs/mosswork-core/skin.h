#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace mosswork {

// Where the pictures of a frame come from.
enum class ImageSourceKind : std::uint8_t {
  embedded = 0,  // PNG bytes built into the module
  named = 1,     // run-time assets looked up by name in the AssetStore
};

// One stored picture of a frame at one scale: PNG bytes, or the name of a run-time asset.
struct ScaledImage {
  float scale = 1.0f;
  std::variant<std::span<const std::uint8_t>, std::string> source;

  static ScaledImage embedded(float scale, std::span<const std::uint8_t> png) { return {scale, png}; }
  static ScaledImage named(float scale, std::string asset) { return {scale, std::move(asset)}; }
  bool is_embedded() const { return source.index() == 0; }
};

// One image of the faceplate (background, page, or one frame of a skin) in all its stored scales.
struct SkinFrame {
  ImageSourceKind kind = ImageSourceKind::embedded;
  std::vector<ScaledImage> variants;
  float width = 0.0f;  // design units
  float height = 0.0f;
};

// The frames a skinned control draws with, and its rotary geometry in degrees.
struct Skin {
  std::string name;
  std::vector<SkinFrame> frames;
  float sweep = 270.0f;
  float step = 0.0f;
};

}  // namespace mosswork
