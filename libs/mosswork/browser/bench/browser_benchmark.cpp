// The preset browser over 2,000 user presets in 40 folders on disk, drawn at zoom 1.25:
// opening it, and one frame (input handled, then the whole browser painted) while
// scrolling the preset list and while typing and erasing a search. Each frame-time
// benchmark reports its slowest frame as max_ms, and the most processor time one frame
// took on this thread as max_cpu_ms (which other work on a busy machine does not add to);
// the search's are the worst of 100 keystrokes.

#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "mosswork/browser/preset_browser.h"
#include "mosswork/editor/tests/editor_fixture.h"
#include "raster/testing/fixtures.h"

namespace mosswork {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr float ZOOM = 1.25f;

struct Library {
  fs::path root = fs::temp_directory_path() / ("browser-bench-" + std::to_string(::getpid()));
  Library() {
    fs::remove_all(root);
    for (int f = 1; f <= 40; ++f) {
      const fs::path folder = root / ("Folder " + std::to_string(f));
      fs::create_directories(folder);
      for (int p = 1; p <= 50; ++p) {
        const std::string name = "Preset " + std::to_string(f) + "-" + std::to_string(p);
        std::ofstream(folder / (name + ".preset")) << "# mosswork preset\nformat = 1\nname = " << name << "\np0 = 0.5\n";
      }
    }
  }
  ~Library() { fs::remove_all(root); }
};

struct Rig {
  Library library;
  testing::EditorRig editor;
  std::unique_ptr<PresetBrowser> browser;
  raster::Pixmap frame = raster::testing::blank(750, 475);
  Rig() {
    editor.faceplate.design_width = 600;
    editor.faceplate.design_height = 380;
    if (!editor.build()) return;
    editor.state->set_presets(std::make_unique<FolderPresetStore>(library.root), {});
    editor.state->preset_status().place = PresetPlace::user("Folder 1");
  }
  std::unique_ptr<PresetBrowser> open() {
    auto overlay = open_preset_browser(*editor.state, editor.state->dialog_frame());
    return std::unique_ptr<PresetBrowser>(static_cast<PresetBrowser*>(overlay.release()));
  }
  void paint() { browser->paint(frame.as_mut(), raster::Transform::from_scale(ZOOM, ZOOM)); }
};

double thread_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// The slowest of the frames timed, by the wall clock and by this thread's processor time.
class SlowestFrame {
 public:
  void start() {
    wall_start_ = Clock::now();
    cpu_start_ = thread_cpu_ms();
  }
  void stop() {
    max_wall_ = std::max(max_wall_, std::chrono::duration<double, std::milli>(Clock::now() - wall_start_).count());
    max_cpu_ = std::max(max_cpu_, thread_cpu_ms() - cpu_start_);
  }
  void report(benchmark::State& bench) const {
    bench.counters["max_ms"] = max_wall_;
    bench.counters["max_cpu_ms"] = max_cpu_;
  }

 private:
  Clock::time_point wall_start_;
  double cpu_start_ = 0.0;
  double max_wall_ = 0.0;
  double max_cpu_ = 0.0;
};

void BM_OpenOver2000Presets(benchmark::State& bench) {
  Rig rig;
  SlowestFrame slowest;
  for (auto _ : bench) {
    slowest.start();
    rig.browser = rig.open();
    rig.paint();
    slowest.stop();
  }
  slowest.report(bench);
}
BENCHMARK(BM_OpenOver2000Presets)->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& bench) {
  Rig rig;
  rig.browser = rig.open();
  // Search for every preset so the list is 2,000 rows long.
  rig.browser->event(input::Key{U'P', {}, true}, *rig.editor.state);
  const DesignRect rows = rig.browser->rows_rect();
  const DesignPoint at{rows.x + 40.0f, rows.y + 40.0f};
  SlowestFrame slowest;
  std::size_t n = 0;
  for (auto _ : bench) {
    slowest.start();
    const float dy = (n++ / 200) % 2 == 0 ? -3.0f : 3.0f;
    rig.browser->event(input::Wheel{{}, at, 0.0f, dy}, *rig.editor.state);
    rig.paint();
    slowest.stop();
  }
  slowest.report(bench);
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

void BM_FilterFrame(benchmark::State& bench) {
  Rig rig;
  rig.browser = rig.open();
  const KeyCode typed[] = {U'1', U'7', U'-', key::BACKSPACE, key::BACKSPACE, key::BACKSPACE};
  SlowestFrame slowest;
  std::size_t n = 0;
  for (auto _ : bench) {
    slowest.start();
    rig.browser->event(input::Key{typed[n++ % std::size(typed)], {}, true}, *rig.editor.state);
    rig.paint();
    slowest.stop();
  }
  slowest.report(bench);
}
BENCHMARK(BM_FilterFrame)->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace
}  // namespace mosswork
