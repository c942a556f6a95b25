// Random patches played through the test host: every seed must make a sound
// that is heard, finite and not clipping far past full scale with the limiter
// off. Prints the peak levels per sound category.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "fixture.h"
#include "mosswork/random/random.h"
#include "product/random/generator.h"
#include "sound_fixture.h"

namespace mosswork::clap_host::testing {
namespace {

using korvo::ParamId;

// Sanitizer builds play fewer patches; scripts/random-patch-sound plays any count.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint32_t DEFAULT_PATCHES = 24;
#else
constexpr std::uint32_t DEFAULT_PATCHES = 200;
#endif

std::uint32_t patch_count() {
  if (const char* text = std::getenv("KORVO_RANDOM_PATCHES")) return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10));
  return DEFAULT_PATCHES;
}

std::vector<float> defaults() {
  std::vector<float> values;
  for (const ParamSpec& spec : korvo::param_table()) values.push_back(spec.default_value);
  return values;
}

class RandomPatchSound : public PluginTest {
 protected:
  // Layer 1 of the seed's patch over the defaults, C4 held for 2 s at full velocity.
  Take play_seed(std::uint32_t seed, std::string& category) {
    instance_ = Instance::create(*module_, host_);
    EXPECT_TRUE(instance_ && instance_->init());
    EXPECT_TRUE(plugin().activate(RATE, 1, 4096));
    EXPECT_TRUE(plugin().start_processing());

    const std::vector<float> start = defaults();
    std::uint64_t rng = mosswork::seed_hash(seed);
    const RandomPatch patch = korvo::random_patch(0, rng, start, start);
    category = patch.category.value_or("");
    Score score;
    for (std::size_t id = 0; id < patch.values.size(); ++id) {
      score.param(0, static_cast<clap_id>(id), patch.values[id]);
    }
    score.param(0, row(ParamId::limiter_on), 0.0);
    score.note_on(0, 60, 1.0);
    Take take = play(plugin().plugin(), score, at_seconds(2.0), 256, Song{120.0, 0.0});
    plugin().stop_processing();
    plugin().deactivate();
    instance_.reset();
    return take;
  }
};

TEST_F(RandomPatchSound, EverySeedIsHeardFiniteAndBelowSixDecibelsOverFullScale) {
  std::map<std::string, std::vector<double>> peaks;
  const std::uint32_t count = patch_count();
  for (std::uint32_t seed = 0; seed < count; ++seed) {
    std::string category;
    const Take take = play_seed(seed, category);
    float peak = 0.0f;
    bool finite = true;
    for (const std::vector<float>* channel : {&take.left, &take.right}) {
      for (const float s : *channel) {
        finite = finite && std::isfinite(s);
        peak = std::max(peak, std::fabs(s));
      }
    }
    const double peak_db = db(peak);
    EXPECT_TRUE(finite) << "seed " << seed << " (" << category << ")";
    EXPECT_GT(peak_db, -50.0) << "seed " << seed << " (" << category << ") is silent";
    EXPECT_LT(peak_db, 6.0) << "seed " << seed << " (" << category << ") clips";
    peaks[category].push_back(peak_db);
  }
  std::printf("peak dBFS of %u random patches, C4 for 2 s, limiter off: category  count  min  median  max\n", count);
  for (auto& [category, list] : peaks) {
    std::sort(list.begin(), list.end());
    std::printf("  %-7s %3zu  %6.1f  %6.1f  %6.1f\n", category.c_str(), list.size(), list.front(),
                list[list.size() / 2], list.back());
  }
}

}  // namespace
}  // namespace mosswork::clap_host::testing
