// Editor drawing costs: a full frame, a rotated knob image, a screen of text labels.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "mosswork-text/text.h"
#include "raster/draw.h"

namespace {

using namespace mosswork;
using namespace mosswork::raster;

// 1060 x 586 at scale 1.25 is 1325 x 732.5, so the rectangle repaints the whole frame with an
// opaque colour.
void full_frame_fill(benchmark::State& state) {
  Pixmap frame = *Pixmap::create(1325, 733);
  for (auto _ : state) {
    fill_rect(frame.as_mut(), {0, 0, 1060, 586}, Paint::solid(Color::from_rgba8(32, 32, 36, 255)),
              Transform::from_scale(1.25f, 1.25f));
    // Handing the pixel bytes to DoNotOptimize keeps the compiler from discarding the drawing as
    // unused.
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(full_frame_fill)->Unit(benchmark::kMicrosecond);

void full_frame_translucent_fill(benchmark::State& state) {
  Pixmap frame = *Pixmap::create(1325, 733);
  // Filled once beforehand so the 0.2-alpha black blends with existing pixels on every pass.
  frame.fill(Color::from_rgba8(32, 32, 36, 255));
  for (auto _ : state) {
    fill_rect(frame.as_mut(), {0, 0, 1060, 586}, Paint::solid({0.0f, 0.0f, 0.0f, 0.2f}),
              Transform::from_scale(1.25f, 1.25f));
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(full_frame_translucent_fill)->Unit(benchmark::kMicrosecond);

Pixmap knob() {
  // A 48-pixel knob body with a pointer.
  Pixmap k = *Pixmap::create(48, 48);
  // A circle of radius 22 centred in the 48-pixel image; the pointer runs 18 pixels upward from
  // the centre.
  fill_path(k.as_mut(), *PathBuilder::from_circle(24, 24, 22), Paint::solid(Color::from_rgba8(70, 74, 84, 255)), {});
  PathBuilder pointer;
  pointer.move_to(24, 24);
  pointer.line_to(24, 6);
  stroke_path(k.as_mut(), *pointer.finish(), Paint::solid(Color::from_rgba8(255, 190, 60, 255)),
              {4.0f, 4.0f, LineCap::round, LineJoin::round}, {});
  return k;
}

void rotated_knob(benchmark::State& state) {
  // Rotated about its centre and drawn with bilinear filtering, as a knob's pointer frame is.
  Pixmap frame = *Pixmap::create(1325, 733);
  const Pixmap image = knob();
  float angle = 0.0f;
  for (auto _ : state) {
    // Each pass draws at a different angle.
    angle += 7.0f;
    draw_pixmap(frame.as_mut(), 0, 0, image.as_ref(), {1.0f, BlendMode::source_over, FilterQuality::bilinear},
                Transform::from_translate(400, 300).pre_concat(Transform::from_rotate_at(angle, 24, 24)));
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(rotated_knob)->Unit(benchmark::kMicrosecond);

void knob_blit(benchmark::State& state) {
  // An unrotated frame placed on whole pixels (the knob body frames).
  Pixmap frame = *Pixmap::create(1325, 733);
  const Pixmap image = knob();
  for (auto _ : state) {
    // Default paint options and a whole-pixel translate, with no rotation or scale.
    draw_pixmap(frame.as_mut(), 0, 0, image.as_ref(), {}, Transform::from_translate(400, 300));
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(knob_blit)->Unit(benchmark::kMicrosecond);

void knob_arc_stroke(benchmark::State& state) {
  Pixmap frame = *Pixmap::create(1325, 733);
  PathBuilder pb;
  pb.move_to(30, 54);
  // 48 segments sweep 4.712 radians from angle 2.356 on a radius of 24 about (30, 30).
  for (int i = 1; i <= 48; ++i) {
    const float a = 2.356f + 4.712f * i / 48.0f;
    pb.line_to(30 + 24 * std::cos(a), 30 + 24 * std::sin(a));
  }
  const Path arc = *pb.finish();
  for (auto _ : state) {
    stroke_path(frame.as_mut(), arc, Paint::solid(Color::from_rgba8(240, 180, 60, 255)),
                {2.5f, 4.0f, LineCap::round, LineJoin::miter}, Transform::from_translate(400, 300).pre_scale(1.25f, 1.25f));
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(knob_arc_stroke)->Unit(benchmark::kMicrosecond);

void scope_trace(benchmark::State& state) {
  // A 500-point trace, round joins and caps, as the scope draws it at scale 1.25.
  Pixmap frame = *Pixmap::create(1325, 733);
  PathBuilder pb;
  pb.move_to(0, 40);
  // x advances 0.6 per point, so 500 points span about 300 units, about 374 pixels at scale 1.25.
  for (int i = 1; i < 500; ++i) pb.line_to(i * 0.6f, 40.0f + 30.0f * std::sin(i * 0.07f) * std::cos(i * 0.013f));
  const Path trace = *pb.finish();
  for (auto _ : state) {
    stroke_path(frame.as_mut(), trace, Paint::solid(Color::from_rgba8(120, 230, 160, 255)),
                {1.5f, 4.0f, LineCap::round, LineJoin::round}, Transform::from_translate(300, 400).pre_scale(1.25f, 1.25f));
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(scope_trace)->Unit(benchmark::kMicrosecond);

void hundred_labels(benchmark::State& state) {
  Pixmap frame = *Pixmap::create(1325, 733);
  TextEngine engine = TextEngine::for_thread();
  TextStyle style{engine.font, Color::from_rgba8(220, 220, 225, 255), 11.0f};
  std::vector<std::string> labels;
  // The strings are built before timing starts, so only drawing is measured.
  for (int i = 0; i < 100; ++i) labels.push_back("Label " + std::to_string(i * 37) + " Hz");
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      // Labels sit in a 10 by 10 grid, columns 100 units apart and rows 50, all scaled by 1.25.
      engine.draw(frame.as_mut(), labels[i], 20.0f + (i % 10) * 100.0f, 30.0f + (i / 10) * 50.0f, style,
                  Transform::from_scale(1.25f, 1.25f));
    }
    benchmark::DoNotOptimize(frame.bytes().data());
  }
}
BENCHMARK(hundred_labels)->Unit(benchmark::kMicrosecond);

}  // namespace
