/*
 * Tests the random-preset action. draw_seed turns the editor's 64-bit random state into a seed and
 * the next state. random_preset loads a patch for that seed and names it, with the seed's
 * five-symbol code from format_seed at the end of the comment. random_patch rebuilds a patch from
 * a given seed. decode_seed inverts the code, so the tests can confirm the comment alone
 * reproduces the sound, with or without a product generator or category hook.
 */
#include "mosswork/preset_actions/random_action.h"

#include <gtest/gtest.h>

#include <cctype>


#include "fixture.h"
#include "mosswork/preset_actions/apply.h"
#include "mosswork/random/random.h"

namespace mosswork {
namespace {

using testing::EditorFixture;

// The seed a comment's five-symbol code stands for.
std::optional<std::uint32_t> decode_seed(std::string_view code) {
  // Each symbol's index in this 32-symbol alphabet is one base-32 digit, most significant first;
  // for example, "00010" gives 1×32 + 0 = 32. A wrong length or a character outside the alphabet,
  // including lowercase, yields nullopt.
  static constexpr std::string_view symbols = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  if (code.size() != 5) return std::nullopt;
  std::uint32_t seed = 0;
  for (const char c : code) {
    const std::size_t at = symbols.find(c);
    if (at == std::string_view::npos) return std::nullopt;
    seed = seed * 32 + static_cast<std::uint32_t>(at);
  }
  return seed;
}

TEST(RandomAction, ARandomStateOfZeroDrawsTheKnownSeed) {
  // Pins the seed, its code and the next state drawn from state 0, so any change to the draw shows
  // here.
  const SeedDraw draw = draw_seed(0);
  EXPECT_EQ(draw.seed, 838141u);
  EXPECT_EQ(format_seed(draw.seed), "0SJFX");
  EXPECT_EQ(draw.next_state, 0x7BBCB40D550682D0ull);
}

TEST(RandomAction, TheFallbackPatchIsAnUnsavedSoundWhoseCommentsCodeReproducesIt) {
  EditorFixture f;
  // The place is set first so the test can show that random_preset resets it to the default
  // PresetPlace.
  f.state().preset_status().place = PresetPlace::user(std::nullopt);
  random_preset(f.state());
  // The fixture's state starts at 0, so it advances to draw_seed(0).next_state.
  EXPECT_EQ(f.state().seed, 0x7BBCB40D550682D0ull);
  const PresetStatus status = f.state().preset_status();
  EXPECT_EQ(status.name, "Random");
  EXPECT_EQ(status.comment, "Random, seed 0SJFX");
  EXPECT_EQ(status.place, PresetPlace{});
  EXPECT_FALSE(status.modified);
  EXPECT_EQ(f.state().status(), std::nullopt);
  const std::vector<float> patch = f.values();
  for (std::size_t i = 0; i < f.table.size(); ++i) {
    EXPECT_EQ(patch[i], f.table[i].clamp_value(patch[i])) << f.table[i].name;  // in range, whole where stepped
  }

  init_preset(f.state());
  // init_preset restores the defaults before decoding the comment's last five characters. This
  // matters because the patch may depend on the current values.
  random_patch(f.state(), *decode_seed(status.comment->substr(status.comment->size() - 5)));
  EXPECT_EQ(f.values(), patch);
}

TEST(RandomAction, TheProductsPatchCarriesItsTitleAndCategoryAndItsCodeReproducesIt) {
  EditorFixture f;
  // This generator moves Cutoff to its current value plus 0..49 and returns only four values, so
  // Transpose keeps whatever it had.
  f.state().random_generator = [](std::uint64_t& rng, std::span<const float> current, std::span<const float> defaults) {
    RandomPatch patch{std::vector<float>(defaults.begin(), defaults.end()), random_name(rng), "Pad", "Random Pad"};
    patch.values[1] = current[1] + static_cast<float>(xorshift_step(rng) % 50);
    patch.values.pop_back();  // a shorter list sets only what it has
    return patch;
  };
  f.state().seed = 0x1234;
  random_preset(f.state());
  const PresetStatus status = f.state().preset_status();
  ASSERT_TRUE(status.comment);
  EXPECT_TRUE(status.comment->starts_with("Random Pad, seed ")) << *status.comment;
  EXPECT_EQ(status.comment->size(), std::string_view("Random Pad, seed ").size() + 5);
  EXPECT_TRUE(decode_seed(status.comment->substr(status.comment->size() - 5))) << *status.comment;
  const std::size_t space = status.name->find(' ');
  ASSERT_NE(space, std::string::npos) << *status.name;
  EXPECT_TRUE(std::isupper(static_cast<unsigned char>(status.name->front())) &&
              std::isupper(static_cast<unsigned char>((*status.name)[space + 1])))
      << *status.name;
  EXPECT_EQ(f.state().last_random_category, "Pad");
  const std::vector<float> patch = f.values();

  // The same seed over the same current values and defaults: the same sound and name.
  f.state().undo();
  random_patch(f.state(), *decode_seed(status.comment->substr(status.comment->size() - 5)));
  EXPECT_EQ(f.values(), patch);
  EXPECT_EQ(f.state().preset_status().name, status.name);
  apply_preset(f.state(), Preset{.name = "Other"});
  // Applying any other preset clears the remembered category.
  EXPECT_EQ(f.state().last_random_category, std::nullopt);
}

TEST(RandomAction, ARepeatedCategoryIsRedrawnAboutHalfTheTime) {
  // Four categories: without the redraw a quarter of the presses would repeat the
  // last category; with one redraw in two, 1/4 x (1/2 + 1/2 x 1/4) = 5/32 do.
  EditorFixture f;
  // With the category as seed % 4, there are four categories.
  f.state().category_for_seed = [](std::uint32_t seed) -> std::uint64_t { return seed % 4; };
  const int presses = 4000;
  int repeats = 0;
  std::optional<std::uint64_t> last;
  for (int i = 0; i < presses; ++i) {
    random_preset(f.state());
    const std::uint64_t category = *f.state().last_seed_category;
    // Skips the 13 characters of "Random, seed ", leaving the five-symbol code.
    const std::string code = f.state().preset_status().comment->substr(13);
    EXPECT_EQ(category, *decode_seed(code) % 4);  // the category is the loaded seed's
    if (last == category) ++repeats;
    last = category;
  }
  // The expected rate is 5/32 ≈ 0.156, with a tolerance of 0.025 for 4000 presses.
  EXPECT_NEAR(static_cast<double>(repeats) / presses, 5.0 / 32.0, 0.025);

  // Without a category hook there is no redraw: the same states draw the plain seeds.
  EditorFixture plain;
  plain.state().seed = 99;
  f.state().seed = 99;
  // Clearing the hook makes `f` draw exactly as `plain` does from the same state 99.
  f.state().category_for_seed = nullptr;
  random_preset(plain.state());
  random_preset(f.state());
  EXPECT_EQ(plain.state().preset_status().comment, f.state().preset_status().comment);
  EXPECT_EQ(plain.state().preset_status().comment, "Random, seed " + format_seed(draw_seed(99).seed));
}

}  // namespace
}  // namespace mosswork
