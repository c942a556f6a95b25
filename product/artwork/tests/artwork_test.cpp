/*
 * Checks the picture catalogue and the committed PNG files against the generator. It covers set
 * and frame counts, hand-worked pixel sizes, byte-for-byte equality between the committed folder
 * and a fresh write, and the embedded copies. It also checks drawing rules read back from decoded
 * pixels: keys leave a clear rim, pointer frames lie inside their circle, and the eight knob body
 * phases all differ.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "product/artwork/catalog.h"
#include "product/artwork/embedded.h"
#include "product/artwork/generate.h"
#include "raster/png.h"

namespace korvo::artwork {
namespace {

namespace fs = std::filesystem;

// The committed pictures, relative to this component's folder (the test's working folder).
const fs::path COMMITTED = "images";

// A missing or unreadable file gives an empty vector, which callers catch by an emptiness check or
// a failed comparison.
std::vector<std::uint8_t> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One row of hand-worked sizes: a set, one of its frames, and the pixel width and height expected
// at scales 1, 1.5 and 2.
struct Expected {
  const char* set;
  std::uint32_t frame;
  std::uint32_t w1, h1, w15, h15, w2, h2;  // pixel sizes at 1, 1.5 and 2
};

// Pixel sizes worked out by hand from the design sizes: round(size x scale), halves up.
constexpr Expected SIZES[] = {
    {"backdrop", 0, 1060, 586, 1590, 879, 2120, 1172},
    {"main", 2, 1060, 586, 1590, 879, 2120, 1172},
    {"tab_fx", 1, 92, 18, 138, 27, 184, 36},
    {"switch_17x17", 0, 17, 17, 26, 26, 34, 34},
    {"switch_16x16", 1, 16, 16, 24, 24, 32, 32},
    {"rocker_23_3x36", 0, 23, 36, 35, 54, 47, 72},
    {"rocker_36x23_3", 1, 36, 23, 54, 35, 72, 47},
    {"wave_lfo", 8, 40, 40, 60, 60, 80, 80},
    {"knob_36", 0, 36, 36, 54, 54, 72, 72},
    {"knob_48", 4, 48, 48, 72, 72, 96, 96},
    {"fader_18x82", 1, 18, 82, 27, 123, 36, 164},
    {"fader_18x110", 2, 18, 11, 27, 16, 36, 22},
    {"fader_20x136", 3, 20, 12, 30, 18, 40, 24},
    {"fader_24x146", 0, 24, 146, 36, 219, 48, 292},
    {"fader_24x130", 3, 24, 14, 36, 22, 48, 29},
};

// device_size is checked against the table. For example, a 14.4-unit side gives 14 pixels at 1, 22
// at 1.5 (from 21.6) and 29 at 2 (from 28.8).
TEST(Artwork, CatalogueHoldsTheFaceplatesPictures) {
  // 74 frames across the 18 sets, at three scales each, make the 222 files checked in the tests
  // below.
  EXPECT_EQ(picture_sets().size(), 18u);
  EXPECT_EQ(picture_count(), 74u);
  for (const auto& e : SIZES) {
    const auto& set = picture_set(e.set);
    const auto [w, h] = set.frame_size(e.frame);
    EXPECT_EQ(device_size(w, h, 1.0f), std::pair(e.w1, e.h1)) << e.set;
    EXPECT_EQ(device_size(w, h, 1.5f), std::pair(e.w15, e.h15)) << e.set;
    EXPECT_EQ(device_size(w, h, 2.0f), std::pair(e.w2, e.h2)) << e.set;
  }
}

// Every committed file is exactly what the generator draws today, at its catalogue size, and
// the folder holds nothing else. A change to the drawing code must be followed by
// `korvo-artwork write product/artwork/images`.
TEST(Artwork, CommittedPicturesAreTheGeneratorsOutput) {
  // The random seed names the scratch folder. The folder is cleared first so that files left by an
  // earlier run cannot pass as fresh output.
  const fs::path fresh = fs::temp_directory_path() / ("korvo-artwork-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(fresh);
  const auto written = write_pictures(fresh);
  ASSERT_TRUE(written.has_value()) << written.error();
  // write_pictures returns how many files it wrote, which should be 74 frames times three scales.
  EXPECT_EQ(*written, 222u);

  std::set<std::string> expected_files;
  for (const auto& set : picture_sets()) {
    for (std::uint32_t frame = 0; frame < set.frames; ++frame) {
      const auto [w, h] = set.frame_size(frame);
      for (const float scale : SCALES) {
        const std::string name = file_name(set.name, frame, scale);
        expected_files.insert(name);
        // A missing committed file reads as empty and fails the equality check below. A missing
        // fresh file fails the ASSERT, which ends the test.
        const auto ours = read_file(COMMITTED / name);
        const auto theirs = read_file(fresh / name);
        ASSERT_FALSE(theirs.empty()) << name;
        EXPECT_TRUE(ours == theirs) << name << " differs from the generator's output";
        // Decoding also shows that the committed bytes are a valid PNG of exactly the device size
        // expected for that scale.
        const auto decoded = mosswork::raster::decode_png(ours);
        ASSERT_TRUE(decoded.has_value()) << name;
        EXPECT_EQ(std::pair(decoded->width(), decoded->height()), device_size(w, h, scale)) << name;
      }
    }
  }
  std::set<std::string> present;
  // Any extra file in the folder, such as a frame dropped from the catalogue, makes the two sets
  // unequal.
  for (const auto& entry : fs::directory_iterator(COMMITTED)) present.insert(entry.path().filename().string());
  EXPECT_EQ(present, expected_files);
  fs::remove_all(fresh);
}

TEST(Artwork, ModuleEmbedsEveryCommittedFile) {
  // The embedded table has one entry per committed file, 222 in all.
  EXPECT_EQ(embedded_pictures_table().size(), 222u);
  const auto png = embedded_png("knob_48", 3, 1.5f);
  EXPECT_TRUE(std::ranges::equal(png, read_file(COMMITTED / "knob_48-3@1.5x.png")));

  // A fader frame has three variants ordered from scale 1 to 2, and its design height of 14.4
  // units is kept unrounded.
  const auto frame = embedded_frame("fader_24x130", 2);
  ASSERT_EQ(frame.variants.size(), 3u);
  EXPECT_EQ(frame.variants[0].scale, 1.0f);
  EXPECT_EQ(frame.variants[2].scale, 2.0f);
  EXPECT_FLOAT_EQ(frame.height, 14.4f);
  const auto skin = embedded_skin("wave_osc");
  // Nine frames, a pointer plus eight body phases, matching the 15-degree step that
  // draw_skin_frame splits eight ways. A rocker has no step.
  EXPECT_EQ(skin.frames.size(), 9u);
  EXPECT_EQ(skin.step, 15.0f);
  EXPECT_EQ(embedded_skin("rocker_36x23_3").step, 0.0f);
}

// A failed decode is recorded as a test failure carrying the decoder's message.
mosswork::raster::Pixmap decoded(std::string_view set, std::uint32_t frame, float scale) {
  auto pixmap = mosswork::raster::decode_png(embedded_png(set, frame, scale));
  if (!pixmap) ADD_FAILURE() << pixmap.error();
  return std::move(*pixmap);
}

// Radio rows overlap their neighbours by one unit, so a key's outer unit must stay clear.
TEST(Artwork, KeysKeepAClearRimOfOneUnit) {
  for (const char* skin : {"switch_17x17", "switch_16x16"}) {
    for (std::uint32_t frame = 0; frame < 2; ++frame) {
      for (const float scale : SCALES) {
        const auto p = decoded(skin, frame, scale);
        // Truncation gives a 1-pixel rim at scales 1 and 1.5 and a 2-pixel rim at scale 2. The
        // key's rectangle starts 1.5 units in, with an outline 0.8 units wide.
        const std::uint32_t rim = static_cast<std::uint32_t>(scale);  // whole device pixels in one unit
        std::uint32_t covered = 0, touched = 0;
        for (std::uint32_t y = 0; y < p.height(); ++y) {
          for (std::uint32_t x = 0; x < p.width(); ++x) {
            // The right and bottom rim columns start at width - rim. These widths are at least 16,
            // so the subtraction cannot wrap.
            const bool in_rim = x < rim || y < rim || x >= p.width() - rim || y >= p.height() - rim;
            if (p.pixel(x, y).a == 0) continue;
            ++covered;
            if (in_rim) ++touched;
          }
        }
        // More than half the pixels must be painted, so a blank or shrunken key cannot pass the
        // rim check by drawing nothing.
        EXPECT_GT(covered, p.width() * p.height() / 2) << skin << " " << frame << " @" << scale;
        EXPECT_EQ(touched, 0u) << skin << " " << frame << " @" << scale;
      }
    }
  }
}

// The pointer frame is turned about the centre, so it must lie inside the inscribed circle
// (anything in the corners would sweep over the plate); the body frames must differ by phase.
TEST(Artwork, KnobPointersStayInsideTheirCircleAndBodiesTurn) {
  for (const char* skin : {"knob_36", "knob_48", "wave_osc", "wave_lfo"}) {
    for (const float scale : SCALES) {
      const auto p = decoded(skin, 0, scale);
      // Pixels are tested at their centres against half the width. On a 72-pixel frame, pixel (0,
      // 0) has dx = dy = -35.5, so 2520.5 > 1296 and it lies outside.
      const float r = static_cast<float>(p.width()) / 2.0f;
      std::uint32_t outside = 0, pointer = 0;
      for (std::uint32_t y = 0; y < p.height(); ++y) {
        for (std::uint32_t x = 0; x < p.width(); ++x) {
          if (p.pixel(x, y).a == 0) continue;
          ++pointer;
          const float dx = static_cast<float>(x) + 0.5f - r, dy = static_cast<float>(y) + 0.5f - r;
          if (dx * dx + dy * dy > r * r) ++outside;
        }
      }
      EXPECT_GT(pointer, 0u) << skin;
      EXPECT_EQ(outside, 0u) << skin << " @" << scale;
      // The bodies are compared as raw bytes in a set, so eight entries means no two phases drew
      // alike.
      std::set<std::vector<std::uint8_t>> bodies;
      for (std::uint32_t frame = 1; frame < 9; ++frame) {
        const auto b = decoded(skin, frame, scale);
        bodies.emplace(b.bytes().begin(), b.bytes().end());
      }
      EXPECT_EQ(bodies.size(), 8u) << skin << " @" << scale;
    }
  }
}

}  // namespace
}  // namespace korvo::artwork
