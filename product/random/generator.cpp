/*
 * Generates a random patch for one layer. random_patch draws a category and passes the caller's
 * generator state to generate_layer. generate_layer copies the full current parameter set, resets
 * the target layer's rows to their defaults and runs that category's recipe through a PatchBuilder
 * that shares the state. finish_layer then forces limits on the result: the cutoff floor, the
 * high-pass, resonance, the amp slot and the arpeggiator. Every draw advances the one state in a
 * fixed order: category, then recipe, then name.
 */
#include "product/random/generator.h"

#include <cmath>
#include <string>

#include "product/random/draws.h"
#include "product/random/patch_builder.h"
#include "product/random/recipes.h"
#include "support/fatal.h"

namespace korvo {

// Indexed by RandomCategory value; the entry supplies both the patch's category and its title.
const std::array<std::string_view, RANDOM_CATEGORY_COUNT> CATEGORY_NAMES = {
    "Bass", "Pluck", "Brass", "Lead", "Pad", "Keys", "Bell", "Poly", "FX", "String", "Arp"};
// Maps the drawn index to a category. As written it is the identity, so index 3 picks Lead.
const std::array<std::uint8_t, RANDOM_CATEGORY_COUNT> CATEGORY_ORDER = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};

namespace {

// Both spans are indexed by absolute host rows across both layers, so each must hold every host
// parameter. Any other size stops the program.
void check_sizes(std::span<const float> current, std::span<const float> defaults) {
  if (current.size() != HOST_PARAM_COUNT || defaults.size() != HOST_PARAM_COUNT) {
    mosswork::fatal("korvo-7b has 395 params");
  }
}

void run_recipe(RandomCategory category, PatchBuilder& b) {
  switch (category) {
    case RandomCategory::Bass: return recipe::bass(b);
    case RandomCategory::Pluck: return recipe::pluck(b);
    case RandomCategory::Brass: return recipe::brass(b);
    case RandomCategory::Lead: return recipe::lead(b);
    case RandomCategory::Pad: return recipe::pad(b);
    case RandomCategory::Keys: return recipe::keys(b);
    case RandomCategory::Bell: return recipe::bell(b);
    case RandomCategory::Poly: return recipe::poly(b);
    case RandomCategory::Fx: return recipe::fx(b);
    case RandomCategory::String: return recipe::string(b);
    case RandomCategory::Arp: return recipe::arp(b);
  }
}

}  // namespace

std::vector<float> generate_layer(RandomCategory category, std::uint64_t layer, std::uint64_t& rng,
                                  std::span<const float> current, std::span<const float> defaults) {
  check_sizes(current, defaults);
  // The builder starts from a copy of the whole current state, so the other layer and the shared
  // rows keep their values. It holds rng by reference, so every recipe draw advances the caller's
  // state.
  PatchBuilder b{layer, std::vector<float>(current.begin(), current.end()), rng};
  // The target layer starts from its defaults: patch rows, matrix slots, arpeggiator.
  for (ParamId id : PATCH_ROWS) {
    const std::uint64_t row = patch_row(layer, id);
    b.values[row] = defaults[row];
  }
  for (std::uint64_t slot = 0; slot < MATRIX_SLOTS; ++slot) {
    for (std::uint8_t f = 0; f < 6; ++f) {
      const std::uint64_t row = slot_row(layer, slot, static_cast<SlotField>(f));
      b.values[row] = defaults[row];
    }
  }
  for (std::uint8_t f = 0; f < 7; ++f) {
    const std::uint64_t row = arp_field_row(layer, static_cast<ArpField>(f));
    b.values[row] = defaults[row];
  }
  run_recipe(category, b);
  // Only the Arp recipe keeps its arpeggiator on.
  finish_layer(layer, b.values, category == RandomCategory::Arp);
  return std::move(b.values);
}

void finish_layer(std::uint64_t layer, std::span<float> values, bool keep_arp) {
  auto at = [&](ParamId id) -> float& { return values[patch_row(layer, id)]; };
  at(ParamId::layer_mute) = 0;
  // The cutoff floor applies only in low-pass mode: a recipe's 80 becomes 120, while other modes
  // keep 80.
  if (at(ParamId::filter_mode) == host_value::FILTER_LP) at(ParamId::cutoff) = std::fmax(at(ParamId::cutoff), 120.0f);
  at(ParamId::hpf_cutoff) = std::fmin(at(ParamId::hpf_cutoff), 600.0f);
  at(ParamId::resonance) = std::fmin(at(ParamId::resonance), 0.75f);
  // Only slot 1 drives the amplifier.
  const float amp = static_cast<float>(ModDest::Amp);
  // Slot 0 is overwritten below as Env 2 → Amp at depth 1. Any later slot a recipe aimed at Amp is
  // switched off, so amp control stays in one place.
  for (std::uint64_t slot = 1; slot < MATRIX_SLOTS; ++slot) {
    if (values[slot_row(layer, slot, SlotField::Dest)] == amp) values[slot_row(layer, slot, SlotField::On)] = 0;
  }
  values[slot_row(layer, 0, SlotField::On)] = 1;
  values[slot_row(layer, 0, SlotField::Source)] = static_cast<float>(ModSource::Env2);
  values[slot_row(layer, 0, SlotField::Dest)] = amp;
  at(ParamId::matrix_slot0_depth) = 1.0f;
  // Hold is cleared in every case, even when the arp stays on.
  if (!keep_arp) values[arp_field_row(layer, ArpField::On)] = 0;
  values[arp_field_row(layer, ArpField::Hold)] = 0;
  // Generating layer 1 also turns on the Layer 2 switch, so the new layer is heard.
  if (layer == 1) values[LAYER2_SWITCH_ROW] = 1;
}

mosswork::RandomPatch random_patch(std::uint64_t layer, std::uint64_t& rng, std::span<const float> current,
                                   std::span<const float> defaults) {
  // The category takes the first draw from the state. The recipe's draws and the name draw follow,
  // so reordering any of them changes what a given state produces.
  const auto category = static_cast<RandomCategory>(CATEGORY_ORDER[random_draw::index(rng, RANDOM_CATEGORY_COUNT)]);
  mosswork::RandomPatch patch;
  patch.values = generate_layer(category, layer, rng, current, defaults);
  patch.name = mosswork::random_name(rng);
  const std::string_view name = CATEGORY_NAMES[static_cast<std::size_t>(category)];
  patch.category = std::string(name);
  patch.title = "Random " + std::string(name);
  return patch;
}

// Hashes the seed into a fresh state and makes the same first draw random_patch makes. It names
// the category random_patch would pick from a state set to seed_hash(seed), without running a
// recipe.
std::uint64_t category_for_seed(std::uint32_t seed) noexcept {
  std::uint64_t state = mosswork::seed_hash(seed);
  return CATEGORY_ORDER[random_draw::index(state, RANDOM_CATEGORY_COUNT)];
}

}  // namespace korvo
