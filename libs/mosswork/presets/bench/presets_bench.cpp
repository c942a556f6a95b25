// Preset text and folder store speed: a full 395-value preset parsed and
// written, and a folder of 2,000 presets listed.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "mosswork/presets/folder_store.h"
#include "mosswork/presets/preset_text.h"

namespace mosswork {
namespace {

// Builds 395 parameter specs with ids 0 to 394. Every fourth id (0, 4, 8, …) is stepped, with four
// labels and a max of 3. The written text therefore mixes labelled values with plain numbers.
std::vector<ParamSpec> table() {
  std::vector<ParamSpec> specs(395);
  for (std::uint32_t i = 0; i < specs.size(); ++i) {
    specs[i].id = i;
    specs[i].name = "L1 Parameter " + std::to_string(i);
    if (i % 4 == 0) {
      specs[i].kind = ParamKind::stepped;
      specs[i].labels = {"Sine", "Triangle", "Saw", "Square"};
      specs[i].max = 3;
    }
  }
  return specs;
}

// Holds one value per spec id. Stepped ids get i % 3, which stays within their max of 3. The rest
// get 0.001 × (i × 37 % 1000), so i = 1 gives 0.037 and every such value stays below 1.
Preset full_preset() {
  Preset preset{"Filter Envelope Bass", {}, "korvo-7b", "0.1.4", "Bass", "Tarvik Labs", "A round bass."};
  for (std::uint32_t i = 0; i < 395; ++i) preset.params.emplace_back(i, i % 4 == 0 ? float(i % 3) : 0.001f * float(i * 37 % 1000));
  return preset;
}

void parse_and_write_full_preset(benchmark::State& state) {
  const auto specs = table();
  // The text is written once, before timing, so each iteration times exactly one parse and one
  // write. The loop dereferences the parse result, so it relies on this text parsing back.
  const std::string text = write_preset(full_preset(), specs);
  for (auto _ : state) {
    auto preset = parse_preset(text);
    benchmark::DoNotOptimize(preset);
    std::string written = write_preset(*preset, specs);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(parse_and_write_full_preset)->Unit(benchmark::kMicrosecond);

void list_folder_of_2000(benchmark::State& state) {
  const auto dir = std::filesystem::temp_directory_path() / "korvo-presets-bench";
  // Clearing first keeps files from an earlier interrupted run from adding to the 2,000.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "Pads");
  for (int i = 0; i < 2000; ++i) {
    // Odd i add a suffix of bytes outside ASCII, so half the names are not plain ASCII. The
    // one-line body is enough because listing reads names, not text.
    std::ofstream(dir / ("Preset " + std::to_string(i) + (i % 2 ? " \xC3\x84" : "") + ".preset")) << "name = x\n";
  }
  FolderPresetStore store(dir);
  for (auto _ : state) {
    auto folders = store.list();
    benchmark::DoNotOptimize(folders);
  }
  // Removed after timing so the temporary folder does not outlive the run.
  std::filesystem::remove_all(dir);
}
BENCHMARK(list_folder_of_2000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mosswork
