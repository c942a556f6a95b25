/*
 * Google Test checks of the random patch generator. Over many seeds and both layers, the checks
 * cover: the rows left untouched, the limits finish_layer keeps, the table's value ranges,
 * per-category traits and names; an even category spread and pinned seeds; determinism, and no
 * dependence on the target layer's current values; Bell's draw count; finish_layer alone; and a
 * bit-level hash that must match across builds. Layer and layer_rows map named parameters to flat
 * row indices.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "mosswork/random/word_lists.h"
#include "product/random/generator.h"
#include "product/random/patch_builder.h"
#include "product/random/tests/fixture.h"

namespace korvo {
namespace {

namespace hv = host_value;

// Maps layer 0 to 1 and 1 to 0; it is only meaningful for those two.
std::uint64_t other(std::uint64_t layer) { return 1 - layer; }

// Reads a generated layer by name.
struct Layer {
  // Holds a reference, so a Layer must not outlive the vector it reads.
  const std::vector<float>& v;
  std::uint64_t layer;
  float operator[](ParamId id) const { return v[patch_row(layer, id)]; }
  float slot(std::uint64_t s, SlotField f) const { return v[slot_row(layer, s, f)]; }
  float arp(ArpField f) const { return v[arp_field_row(layer, f)]; }
};

// Rows that belong to a layer: its patch rows, matrix slots and arpeggiator.
std::vector<std::uint64_t> layer_rows(std::uint64_t layer) {
  std::vector<std::uint64_t> rows;
  for (ParamId id : PATCH_ROWS) rows.push_back(patch_row(layer, id));
  for (std::uint64_t s = 0; s < MATRIX_SLOTS; ++s) {
    // The loops cast 0..5 to SlotField and 0..6 to ArpField, so these counts must match those
    // enums.
    for (std::uint8_t f = 0; f < 6; ++f) rows.push_back(slot_row(layer, s, static_cast<SlotField>(f)));
  }
  for (std::uint8_t f = 0; f < 7; ++f) rows.push_back(arp_field_row(layer, static_cast<ArpField>(f)));
  return rows;
}

// What each category's recipe always gives, beyond the common limits.
using Trait = std::function<void(const Layer&)>;
const std::map<std::string, Trait>& category_traits() {
  // Built once. The keys must match CATEGORY_NAMES exactly, since at() below throws for a missing
  // name.
  static const std::map<std::string, Trait> traits{
      {"Bass",
       [](const Layer& l) {
         EXPECT_EQ(l[ParamId::voice_mode], hv::SOLO);
         EXPECT_EQ(l.slot(1, SlotField::On), 0.0f);
         EXPECT_EQ(l.slot(0, SlotField::ScaleBy), static_cast<float>(ModSource::Velocity));
         EXPECT_GE(l[ParamId::cutoff], 140.0f);
         EXPECT_LE(l[ParamId::cutoff], 900.01f);
         EXPECT_EQ(l[ParamId::layer_level], 1.0f);
       }},
      {"Pluck",
       [](const Layer& l) {
         EXPECT_EQ(l[ParamId::env1_sustain], 0.0f);
         EXPECT_EQ(l[ParamId::env2_sustain], 0.0f);
         // Exact float equality holds only if the recipe computes the release as decay * 0.6 in
         // the same way.
         EXPECT_EQ(l[ParamId::env2_release], l[ParamId::env2_decay] * 0.6f);
         EXPECT_EQ(l[ParamId::env2_shape], hv::SHAPE_EXP);
       }},
      {"Brass",
       [](const Layer& l) {
         EXPECT_EQ(l[ParamId::layer_level], 0.5f);
         EXPECT_EQ(l[ParamId::lfo1_delay_time], l[ParamId::lfo1_fade]);
         // Slot 1's depth is read through its ParamId row, not through the slot helper.
         EXPECT_GE(l.v[patch_row(l.layer, ParamId::matrix_slot1_depth)], 0.2f);
         EXPECT_LE(l.v[patch_row(l.layer, ParamId::matrix_slot1_depth)], 0.35f);
       }},
      {"Lead", [](const Layer& l) { EXPECT_EQ(l[ParamId::layer_level], 0.9f); }},
      {"Pad",
       [](const Layer& l) {
         EXPECT_EQ(l[ParamId::env1_decay], 2.0f);
         EXPECT_EQ(l[ParamId::env2_decay], 1.0f);
         EXPECT_EQ(l[ParamId::layer_level], 0.47f);
         if (l[ParamId::noise_level] > 0.0f) {
           EXPECT_EQ(l[ParamId::noise_color], hv::NOISE_PINK);
         }
       }},
      {"Keys",
       [](const Layer& l) {
         EXPECT_EQ(l.slot(1, SlotField::On), 1.0f);
         EXPECT_EQ(l.slot(1, SlotField::ScaleBy), static_cast<float>(ModSource::ModWheel));
         EXPECT_EQ(l.v[patch_row(l.layer, ParamId::matrix_slot1_depth)], 0.3f);
       }},
      {"Bell",
       [](const Layer& l) {
         EXPECT_EQ(l[ParamId::resonance], 0.0f);
         EXPECT_EQ(l[ParamId::osc2_level], 0.0f);
         EXPECT_EQ(l[ParamId::voice_mode], hv::POLY);
       }},
      {"Poly", [](const Layer& l) { EXPECT_EQ(l[ParamId::voice_mode], hv::POLY); }},
      {"FX",
       [](const Layer& l) {
         EXPECT_EQ(l.slot(1, SlotField::On), 0.0f);
         if (l[ParamId::filter_mode] == hv::FILTER_HP) {
           EXPECT_GE(l[ParamId::cutoff], 100.0f);
           EXPECT_LE(l[ParamId::cutoff], 800.01f);
         }
         if (l[ParamId::filter_mode] == hv::FILTER_HP || l[ParamId::filter_mode] == hv::FILTER_BP) {
           EXPECT_TRUE(l[ParamId::osc1_wave] == hv::SAW || l[ParamId::osc1_wave] == hv::PULSE);
         }
       }},
      {"String",
       [](const Layer& l) {
         EXPECT_GE(l[ParamId::hpf_cutoff], 60.0f);
         EXPECT_LE(l[ParamId::hpf_cutoff], 300.01f);
         EXPECT_EQ(l[ParamId::lfo1_delay_time], l[ParamId::lfo1_fade]);
         EXPECT_EQ(l.slot(1, SlotField::ScaleBy), 0.0f);
       }},
      {"Arp",
       [](const Layer& l) {
         EXPECT_EQ(l[ParamId::layer_level], 1.0f);
         // Arp's amp sustain takes one of exactly two values.
         EXPECT_TRUE(l[ParamId::env2_sustain] == 0.0f || l[ParamId::env2_sustain] == 0.6f);
         EXPECT_LE(l[ParamId::stack_width], 1.0f);
       }},
  };
  return traits;
}

bool in_list(std::string_view word, std::span<const std::string_view> list) {
  // binary_search requires the word lists to be sorted.
  return std::binary_search(list.begin(), list.end(), word);
}

// Every seed and both layers over scrambled current values: the common limits,
// the copied rows, the ranges of the table, the category traits and the name.
TEST(RandomPatch, InvariantsHoldOverManySeedsAndBothLayers) {
  const std::vector<float> defaults = testing::default_values();
  const auto table = param_table();
  std::map<std::string, int> counts;
  for (std::uint32_t seed = 0; seed < 1000; ++seed) {
    for (std::uint64_t layer : {0u, 1u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " layer " + std::to_string(layer));
      // Offsetting the seed by 77777 keeps the current values unrelated to the generator's own
      // stream.
      const std::vector<float> current = testing::scrambled_values(mosswork::seed_hash(seed + 77777));
      std::uint64_t rng = mosswork::seed_hash(seed);
      const mosswork::RandomPatch patch = random_patch(layer, rng, current, defaults);
      // 395 rows in all: both layers plus the shared rows.
      ASSERT_EQ(patch.values.size(), 395u);
      const Layer l{patch.values, layer};

      // Untouched: the other layer, the globals, Split, Split Point, LFO 2 Link.
      for (std::uint64_t row : layer_rows(other(layer))) ASSERT_EQ(patch.values[row], current[row]) << row;
      for (std::uint64_t row = 150; row < 185; ++row) ASSERT_EQ(patch.values[row], current[row]) << row;
      for (std::uint64_t row = 378; row < 381; ++row) ASSERT_EQ(patch.values[row], current[row]) << row;
      // Generating layer 1 switches the second layer on; generating layer 0 leaves the switch
      // alone.
      EXPECT_EQ(patch.values[LAYER2_SWITCH_ROW], layer == 1 ? 1.0f : current[LAYER2_SWITCH_ROW]);

      // The common limits.
      EXPECT_EQ(l[ParamId::layer_mute], 0.0f);
      if (l[ParamId::filter_mode] == hv::FILTER_LP) {
        EXPECT_GE(l[ParamId::cutoff], 120.0f);
      }
      EXPECT_LE(l[ParamId::hpf_cutoff], 600.0f);
      EXPECT_LE(l[ParamId::resonance], 0.75f);
      // Slot 0 is always Env2 to Amp at depth 1, whatever the recipe wrote.
      EXPECT_EQ(l.slot(0, SlotField::On), 1.0f);
      EXPECT_EQ(l.slot(0, SlotField::Source), static_cast<float>(ModSource::Env2));
      EXPECT_EQ(l.slot(0, SlotField::Dest), static_cast<float>(ModDest::Amp));
      EXPECT_EQ(l[ParamId::matrix_slot0_depth], 1.0f);
      // From slot 1 on, no active slot may target Amp; an inactive one may.
      for (std::uint64_t s = 1; s < MATRIX_SLOTS; ++s) {
        EXPECT_FALSE(l.slot(s, SlotField::On) == 1.0f && l.slot(s, SlotField::Dest) == static_cast<float>(ModDest::Amp));
      }
      EXPECT_EQ(l.arp(ArpField::Hold), 0.0f);
      ASSERT_TRUE(patch.category.has_value());
      EXPECT_EQ(l.arp(ArpField::On), *patch.category == "Arp" ? 1.0f : 0.0f);

      // Every value of the layer is one its parameter can hold.
      for (std::uint64_t row : layer_rows(layer)) {
        const mosswork::ParamSpec& spec = table[row];
        const float value = patch.values[row];
        ASSERT_TRUE(std::isfinite(value)) << spec.name;
        // clamp_value returns any value already in range unchanged, so a difference means the
        // value is out of range.
        EXPECT_EQ(spec.clamp_value(value), value) << spec.name << " = " << value;
      }

      // Category, title and name.
      EXPECT_EQ(*patch.category, CATEGORY_NAMES[category_for_seed(seed)]);
      EXPECT_EQ(patch.title, "Random " + *patch.category);
      const std::size_t space = patch.name.find(' ');
      ASSERT_NE(space, std::string::npos);
      EXPECT_TRUE(in_list(std::string_view(patch.name).substr(0, space), mosswork::RANDOM_ADJECTIVES)) << patch.name;
      EXPECT_TRUE(in_list(std::string_view(patch.name).substr(space + 1), mosswork::RANDOM_NOUNS)) << patch.name;
      category_traits().at(*patch.category)(l);
      // Only layer 0 is counted, so each seed counts once.
      if (layer == 0) ++counts[*patch.category];
    }
  }
  // All eleven categories must appear. The 55..130 bounds sit around 1000 / 11, about 91.
  EXPECT_EQ(counts.size(), 11u);
  for (const auto& [name, count] : counts) {
    EXPECT_GT(count, 55) << name;  // about 91 of 1000 each
    EXPECT_LT(count, 130) << name;
  }
}

TEST(RandomPatch, CategoriesAreDrawnEvenlyAndKnownSeedsKeepTheirs) {
  std::array<int, RANDOM_CATEGORY_COUNT> counts{};
  // 110000 seeds over 11 categories expect 10000 each, and each count must land within ±500.
  for (std::uint32_t seed = 0; seed < 110000; ++seed) ++counts[category_for_seed(seed)];
  for (int count : counts) {
    EXPECT_GT(count, 9500);
    EXPECT_LT(count, 10500);
  }
  const std::pair<std::uint32_t, const char*> known[] = {
      {0, "Arp"},   {1, "Bell"}, {2, "Pluck"}, {3, "Lead"},  {5, "Pad"},       {6, "String"},     {8, "Poly"},
      {15, "Bass"}, {20, "Keys"}, {22, "FX"},  {26, "Brass"}, {838141, "Bell"}, {33554431, "Pad"},
  };
  const std::vector<float> defaults = testing::default_values();
  for (const auto& [seed, name] : known) {
    EXPECT_EQ(CATEGORY_NAMES[category_for_seed(seed)], name) << seed;
    std::uint64_t rng = mosswork::seed_hash(seed);
    // random_patch receives only the hashed state, yet it must pick the category that
    // category_for_seed gives for the unhashed seed.
    EXPECT_EQ(random_patch(0, rng, defaults, defaults).category, name) << seed;
  }
}

TEST(RandomPatch, SameInputsGiveTheSamePatchAndTheTargetLayersCurrentValuesDoNotMatter) {
  const std::vector<float> defaults = testing::default_values();
  for (std::uint32_t seed = 0; seed < 300; ++seed) {
    for (std::uint64_t layer : {0u, 1u}) {
      const std::vector<float> current = testing::scrambled_values(seed);
      std::vector<float> changed = current;
      // changed differs from current only in the target layer's rows, which are reset to defaults.
      for (std::uint64_t row : layer_rows(layer)) changed[row] = defaults[row];

      // a, b and c start equal. Equal end states show that every call took the same number of
      // draws.
      std::uint64_t a = mosswork::seed_hash(seed), b = a, c = a;
      const mosswork::RandomPatch first = random_patch(layer, a, current, defaults);
      const mosswork::RandomPatch again = random_patch(layer, b, current, defaults);
      const mosswork::RandomPatch other_start = random_patch(layer, c, changed, defaults);
      ASSERT_EQ(0, std::memcmp(first.values.data(), again.values.data(), 395 * sizeof(float)));
      EXPECT_EQ(first.name, again.name);
      EXPECT_EQ(a, b);
      EXPECT_EQ(a, c);
      EXPECT_EQ(first.name, other_start.name);
      // The target layer's rows come out identical however they started.
      for (std::uint64_t row : layer_rows(layer)) ASSERT_EQ(first.values[row], other_start.values[row]) << row;
    }
  }
}

// Bell's branches (ring or FM, shimmer, one or two voices) take 14 to 23 draws.
TEST(RandomPatch, BellRecipeTakesItsDrawsInEveryBranch) {
  const std::vector<float> defaults = testing::default_values();
  int fewest = 100, most = 0;
  for (std::uint32_t seed = 0; seed < 3000; ++seed) {
    std::uint64_t rng = mosswork::seed_hash(seed);
    const std::uint64_t start = rng;
    generate_layer(RandomCategory::Bell, 0, rng, defaults, defaults);
    int draws = 0;
    // Counts xorshift steps from the start state to the final one, capped at 64. This counts draws
    // if each draw is one step.
    for (std::uint64_t s = start; s != rng && draws < 64; ++draws) mosswork::xorshift_step(s);
    fewest = std::min(fewest, draws);
    most = std::max(most, draws);
  }
  // Bell's fewest and most draws are pinned, so any change to its branches shows up here.
  EXPECT_EQ(fewest, 14);
  EXPECT_EQ(most, 23);
}

TEST(RandomPatch, FinishLayerKeepsTheLimits) {
  struct Case {
    float mode, cutoff_in, cutoff_out;
  };
  // Each case is mode, cutoff in, cutoff out. Only a low-pass cutoff below 120 is raised; other
  // modes keep theirs.
  const Case cases[] = {
      {hv::FILTER_LP, 100.0f, 120.0f}, {hv::FILTER_LP, 130.0f, 130.0f}, {hv::FILTER_HP, 100.0f, 100.0f},
      {hv::FILTER_BP, 80.0f, 80.0f},   {hv::FILTER_NOTCH, 90.0f, 90.0f},
  };
  for (const Case& c : cases) {
    for (std::uint64_t layer : {0u, 1u}) {
      std::vector<float> v = testing::default_values();
      v[patch_row(layer, ParamId::filter_mode)] = c.mode;
      v[patch_row(layer, ParamId::cutoff)] = c.cutoff_in;
      v[patch_row(layer, ParamId::hpf_cutoff)] = 900.0f;
      v[patch_row(layer, ParamId::resonance)] = 0.9f;
      v[patch_row(layer, ParamId::layer_mute)] = 1.0f;
      v[slot_row(layer, 0, SlotField::Dest)] = static_cast<float>(ModDest::Pan);
      v[slot_row(layer, 0, SlotField::Curve)] = static_cast<float>(ModCurve::Exp);
      v[slot_row(layer, 5, SlotField::On)] = 1.0f;
      v[slot_row(layer, 5, SlotField::Dest)] = static_cast<float>(ModDest::Amp);
      v[arp_field_row(layer, ArpField::On)] = 1.0f;
      v[arp_field_row(layer, ArpField::Hold)] = 1.0f;
      v[LAYER2_SWITCH_ROW] = 0.0f;
      std::vector<float> kept = v;
      // The same input goes through both flag values; only the arpeggiator's On field is expected
      // to differ.
      finish_layer(layer, v, false);
      finish_layer(layer, kept, true);
      const Layer l{v, layer};
      EXPECT_EQ(l[ParamId::cutoff], c.cutoff_out);
      EXPECT_EQ(l[ParamId::hpf_cutoff], 600.0f);
      EXPECT_EQ(l[ParamId::resonance], 0.75f);
      EXPECT_EQ(l[ParamId::layer_mute], 0.0f);
      // Slot 0's Dest is forced back to Amp, but its Curve keeps the value set here.
      EXPECT_EQ(l.slot(0, SlotField::Dest), static_cast<float>(ModDest::Amp));
      EXPECT_EQ(l.slot(0, SlotField::Curve), static_cast<float>(ModCurve::Exp));  // the recipe's curve stays
      EXPECT_EQ(l.slot(5, SlotField::On), 0.0f);
      EXPECT_EQ(l.slot(5, SlotField::Dest), static_cast<float>(ModDest::Amp));  // only switched off
      EXPECT_EQ(l.arp(ArpField::On), 0.0f);
      EXPECT_EQ(Layer({kept, layer}).arp(ArpField::On), 1.0f);
      EXPECT_EQ(l.arp(ArpField::Hold), 0.0f);
      EXPECT_EQ(v[LAYER2_SWITCH_ROW], layer == 1 ? 1.0f : 0.0f);
    }
  }
}

// FNV-1a over the bits of every value and the names of many patches. The
// constant is what the native build computes; the Windows build must agree,
// so a seed gives the same sound on both.
TEST(RandomPatch, ValuesAreTheSameBitsOnEveryBuild) {
  const std::vector<float> defaults = testing::default_values();
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Byte-wise FNV-1a step: xor in the byte, then multiply by the 64-bit prime.
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 0x100000001b3ull;
  };
  for (std::uint32_t seed = 0; seed < 2000; ++seed) {
    // Spreads the 2000 seeds out instead of using consecutive ones.
    std::uint64_t rng = mosswork::seed_hash(seed * 16777 + 3);
    const mosswork::RandomPatch patch = random_patch(seed & 1, rng, defaults, defaults);
    mix(patch.values.data(), patch.values.size() * sizeof(float));
    mix(patch.name.data(), patch.name.size());
  }
  // Pinned result: any change to draw order, arithmetic or naming changes this hash.
  EXPECT_EQ(hash, 0x9ab47b9affd931dcull) << std::hex << hash;
}

}  // namespace
}  // namespace korvo
