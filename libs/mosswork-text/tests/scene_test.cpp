// A fixed scene of paths, strokes, text and transformed images compared with a committed picture.
// Set KORVO_UPDATE_REFERENCES=1 to rewrite the picture after an intended change.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "mosswork-text/text.h"
#include "raster/draw.h"
#include "raster/png.h"
#include "raster/testing/fixtures.h"

namespace mosswork {
namespace {

using namespace raster;

// The path is relative, so the test must run from a directory holding tests/reference; the same
// path is written on update and read for comparison.
constexpr const char* reference_path = "tests/reference/scene.png";

using ::mosswork::raster::testing::rounded_rect;

// A 48 x 48 knob: shaded body, rim, pointer.
Pixmap knob_image() {
  Pixmap knob = *Pixmap::create(48, 48);
  const Transform id;
  fill_path(knob.as_mut(), *PathBuilder::from_circle(24, 24, 22), Paint::solid(Color::from_rgba8(70, 74, 84, 255)), id);
  // A diagonal light over the body, written per pixel so the filters have detail to work on.
  for (std::uint32_t y = 0; y < 48; ++y) {
    for (std::uint32_t x = 0; x < 48; ++x) {
      // Four bytes per pixel, with rows 48 pixels wide.
      std::uint8_t* p = knob.bytes().data() + (y * 48 + x) * 4;
      // The light falls from 60 at the top-left corner (x + y = 0) to 0 at the bottom-right (x + y
      // = 94).
      const int light = 60 - static_cast<int>(x + y) * 60 / 94;
      // The light is scaled by alpha and each channel is clamped to alpha, so pixels stay
      // premultiplied and the transparent corners stay 0; at the opaque pixel (2, 2), light is 57
      // and a channel of 70 becomes 127.
      for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::clamp<int>(p[k] + light * p[3] / 255, 0, p[3]));
    }
  }
  // The rim and pointer are drawn after the per-pixel pass, so only the body is lit.
  stroke_path(knob.as_mut(), *PathBuilder::from_circle(24, 24, 20.5f), Paint::solid(Color::from_rgba8(150, 156, 170, 255)),
              {2.0f}, id);
  PathBuilder pointer;
  pointer.move_to(24, 24);
  pointer.line_to(24, 7);
  stroke_path(knob.as_mut(), *pointer.finish(), Paint::solid(Color::from_rgba8(255, 190, 60, 255)),
              {4.0f, 4.0f, LineCap::round, LineJoin::round}, id);
  return knob;
}

Pixmap render_scene() {
  // The 360 x 240 size must match the committed picture, or the size assertions in the test stop
  // it first.
  Pixmap frame = *Pixmap::create(360, 240);
  frame.fill(Color::from_rgba8(24, 26, 30, 255));
  const Transform id;

  // Panels.
  fill_path(frame.as_mut(), rounded_rect(8.5f, 8.5f, 200, 110, 6), Paint::solid(Color::from_rgba8(40, 44, 52, 255)), id);
  stroke_path(frame.as_mut(), rounded_rect(8.5f, 8.5f, 200, 110, 6), Paint::solid(Color::from_rgba8(90, 96, 110, 255)),
              {1.0f, 4.0f}, id);
  // Fractional edges and a translucent colour give partly covered border pixels.
  fill_rect(frame.as_mut(), {216.3f, 8.7f, 136.0f, 40.4f}, Paint::solid({0.1f, 0.5f, 0.9f, 0.6f}), id);

  // Overlapping translucent circles.
  const Color discs[] = {{1, 0.2f, 0.2f, 0.6f}, {0.2f, 1, 0.3f, 0.6f}, {0.3f, 0.4f, 1, 0.6f}};
  for (int i = 0; i < 3; ++i) {
    fill_path(frame.as_mut(), *PathBuilder::from_circle(250.0f + i * 18.0f, 80.0f + (i % 2) * 14.0f, 20.0f),
              Paint::solid(discs[i]), id);
  }

  // Strokes: miter zigzag, round polyline, curve, closed triangle.
  PathBuilder zig;
  zig.move_to(20, 100);
  // The vertices alternate between y 80 and 100 every 14 px and end at x 104, giving sharp corners
  // for the miter join.
  for (int i = 1; i <= 6; ++i) zig.line_to(20.0f + i * 14.0f, (i % 2) ? 80.0f : 100.0f);
  stroke_path(frame.as_mut(), *zig.finish(), Paint::solid(Color::from_rgba8(240, 200, 80, 255)),
              {5.0f, 4.0f, LineCap::butt, LineJoin::miter}, id);
  PathBuilder wave;
  wave.move_to(120, 60);
  // Twenty short segments trace a sine of amplitude 14 from x 124 to 200.
  for (int i = 1; i <= 20; ++i) wave.line_to(120.0f + i * 4.0f, 60.0f + 14.0f * std::sin(i * 0.6f));
  stroke_path(frame.as_mut(), *wave.finish(), Paint::solid({0.6f, 1.0f, 0.8f, 0.7f}),
              {4.0f, 4.0f, LineCap::round, LineJoin::round}, id);
  PathBuilder curve;
  curve.move_to(20, 120);
  curve.quad_to(100, 60, 190, 112);
  stroke_path(frame.as_mut(), *curve.finish(), Paint::solid(Color::white()), {1.5f}, id);
  PathBuilder tri;
  tri.move_to(160, 20), tri.line_to(195, 30), tri.line_to(170, 48), tri.close();
  // The closed triangle is rotated about (175, 33), a point inside it, so its joins fall off the
  // pixel grid.
  stroke_path(frame.as_mut(), *tri.finish(), Paint::solid(Color::from_rgba8(200, 120, 255, 255)),
              {3.0f, 4.0f, LineCap::butt, LineJoin::miter}, Transform::from_rotate_at(10, 175, 33));

  // Pixel squares without anti-aliasing.
  for (int i = 0; i < 8; ++i) {
    // Eight 1.5 px squares are scaled by 1.25 to 1.875 px, stepping 4.5 in x and 0, 1.5, 3 in y,
    // so their edges land at varied fractions of a pixel.
    fill_rect(frame.as_mut(), {220.0f + i * 4.5f, 130.0f + (i % 3) * 1.5f, 1.5f, 1.5f},
              Paint::solid(Color::from_rgba8(255, 255, 255, 255), false), Transform::from_scale(1.25f, 1.25f));
  }

  // Images: straight, rotated and scaled with each filter, and as a pattern.
  const Pixmap knob = knob_image();
  // The plain translated copy at (16, 130) sits beside the filtered, transformed ones for
  // comparison.
  draw_pixmap(frame.as_mut(), 0, 0, knob.as_ref(), {}, Transform::from_translate(16, 130));
  // The rotation about (24, 24), the knob's centre, is concatenated last, so it turns the image in
  // its own space before the scale and translation.
  draw_pixmap(frame.as_mut(), 0, 0, knob.as_ref(), {1.0f, BlendMode::source_over, FilterQuality::bilinear},
              Transform::from_translate(80, 130).pre_scale(1.25f, 1.25f).pre_concat(Transform::from_rotate_at(30, 24, 24)));
  draw_pixmap(frame.as_mut(), 0, 0, knob.as_ref(), {0.8f, BlendMode::source_over, FilterQuality::bicubic},
              Transform::from_translate(150, 128).pre_scale(2.0f, 2.0f).pre_concat(Transform::from_rotate_at(-20, 24, 24)));
  Paint pattern;
  // The shader's translation puts the 48 x 48 knob at (260, 150), so the rounded rectangle from
  // (262, 152), 44 x 30, stays within one copy of the image.
  pattern.shader = Pattern{knob.as_ref(), FilterQuality::bilinear, 1.0f, Transform::from_translate(260, 150)};
  fill_path(frame.as_mut(), rounded_rect(262, 152, 44, 30, 8), pattern, id);

  // Text at three scales, with kerning pairs and a clip.
  TextEngine engine = TextEngine::for_thread();
  GlyphCache cache;
  TextStyle style{engine.font, Color::white(), 14.0f};
  // AV and To are pairs the font kerns, as text_test checks, so kerning shows in the picture.
  TextEngine::draw_text_default(cache, frame.as_mut(), "korvo-7b Filter AV To", 16, 30, style, id);
  style.color = {1.0f, 0.85f, 0.4f, 0.9f};
  style.size = 11.0f;
  // Under the 1.5 scale, the 11 px text rasterises at 16.5 px, starting from (15, 51) in target
  // pixels.
  TextEngine::draw_text_default(cache, frame.as_mut(), "Cutoff 1.25 kHz", 10, 34, style, Transform::from_scale(1.5f, 1.5f));
  style.color = {0.7f, 0.9f, 1.0f, 1.0f};
  TextEngine::draw_text_default(cache, frame.as_mut(), "Resonance", 120, 110, style, Transform::from_scale(2.0f, 2.0f));
  // Only pixels with x in [222, 300) and y in [28, 48) may change for this label.
  TextEngine::draw_text(cache, frame.as_mut(), "Clipped label text", 222, 40, style, id, TextClip{222, 28, 300, 48});
  return frame;
}

TEST(ReferenceScene, MatchesTheCommittedPicture) {
  const Pixmap frame = render_scene();
  // The PNG is encoded once; these bytes are both what an update writes and what the comparison
  // decodes.
  auto encoded = encode_png(frame.as_ref());
  ASSERT_TRUE(encoded);
  // Any value starting with '1' rewrites the reference and skips the comparison.
  if (const char* update = std::getenv("KORVO_UPDATE_REFERENCES"); update != nullptr && update[0] == '1') {
    std::ofstream(reference_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded->data()), static_cast<std::streamsize>(encoded->size()));
    GTEST_SKIP() << "reference written to " << reference_path;
  }
  std::ifstream in(reference_path, std::ios::binary);
  ASSERT_TRUE(in) << "missing " << reference_path;
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto reference = decode_png(bytes);
  ASSERT_TRUE(reference) << reference.error();
  ASSERT_EQ(reference->width(), frame.width());
  ASSERT_EQ(reference->height(), frame.height());

  // Through PNG's straight alpha both sides stay within a level; allow small drift in the maths
  // library on top (rotations), but no visible difference.
  auto again = decode_png(*encoded);
  ASSERT_TRUE(again);
  int worst = 0;
  std::size_t differing = 0;
  // The loop runs over the decoded frame's bytes; the width and height assertions above make the
  // reference the same length.
  for (std::size_t i = 0; i < again->bytes().size(); ++i) {
    const int d = std::abs(int(again->bytes()[i]) - int(reference->bytes()[i]));
    worst = std::max(worst, d);
    differing += d > 1;
  }
  std::printf("scene: worst channel difference %d, %zu channels off by more than 1\n", worst, differing);
  // The test fails if any channel is more than 3 levels off, or if more than 40 channels differ by
  // over 1; the frame is then saved to the temp directory for inspection.
  if (worst > 3 || differing > 40) {
    const auto out = std::filesystem::temp_directory_path() / "korvo-scene-actual.png";
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(encoded->data()), static_cast<std::streamsize>(encoded->size()));
    ADD_FAILURE() << "scene differs from the reference: worst channel difference " << worst << ", " << differing
                  << " channels off by more than 1; this build's picture is " << out.string();
  }
}

}  // namespace
}  // namespace mosswork
