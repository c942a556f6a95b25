/*
 * Draws Random seeds and turns a seed into a loaded patch. draw_seed mixes the editor's random
 * state and takes two generator steps: the first becomes the next state and the second becomes the
 * seed. random_preset stores that state and may redraw once when the seed's category repeats. It
 * then hands the seed to random_patch, which builds a Preset from the product's random_generator
 * or from random_param_values and loads it through apply_preset.
 */
#include "mosswork/preset_actions/random_action.h"

#include "mosswork/preset_actions/apply.h"
#include "mosswork/random/random.h"

namespace mosswork {
namespace {

// Reduces a generator output to a seed below RANDOM_SEED_BOUND by taking the remainder.
std::uint32_t seed_from_output(std::uint64_t output) noexcept {
  return static_cast<std::uint32_t>(output % RANDOM_SEED_BOUND);
}

}  // namespace

SeedDraw draw_seed(std::uint64_t random_state) noexcept {
  std::uint64_t x = mix_state(random_state);
  const std::uint64_t next_state = xorshift_step(x);
  const std::uint32_t seed = seed_from_output(xorshift_step(x));
  return {seed, next_state, x};
}

void random_preset(EditorState& state) {
  SeedDraw draw = draw_seed(state.seed);
  state.seed = draw.next_state;
  std::uint32_t seed = draw.seed;
  if (state.category_for_seed) {
    const std::uint64_t category = state.category_for_seed(seed);
    // The category matches the previous draw's, so one more step from redraw_word decides: below
    // 0.5, the step after it supplies the seed instead. The new seed's category is not checked
    // again.
    if (state.last_seed_category == category) {
      std::uint64_t x = draw.redraw_word;
      if (unit_from_output(xorshift_step(x)) < 0.5f) seed = seed_from_output(xorshift_step(x));
    }
    // Recorded from the final seed, so after a redraw it is the redrawn seed's category that the
    // next press compares against.
    state.last_seed_category = state.category_for_seed(seed);
  }
  random_patch(state, seed);
}

void random_patch(EditorState& state, std::uint32_t seed) {
  std::uint64_t rng = seed_hash(seed);
  const auto table = state.model().table();
  RandomPatch patch;
  if (state.random_generator) {
    std::vector<float> current(table.size()), defaults(table.size());
    for (std::uint32_t i = 0; i < table.size(); ++i) {
      current[i] = state.model().value(i);
      defaults[i] = table[i].default_value;
    }
    patch = state.random_generator(rng, current, defaults);
  } else {
    patch.values = random_param_values(table, rng);
    patch.name = "Random";
  }
  Preset preset{.name = patch.name};
  preset.comment = patch.title.value_or("Random") + ", seed " + format_seed(seed);
  // Values past the table's end are dropped, and parameters beyond the patch's values are left out
  // of the preset.
  const std::size_t n = std::min(table.size(), patch.values.size());
  for (std::size_t i = 0; i < n; ++i) preset.params.emplace_back(table[i].id, patch.values[i]);
  apply_preset(state, preset);
  // apply_preset clears last_random_category, so the patch's category is set only after the load.
  // The empty place keeps Save from writing over a user preset.
  state.preset_status().place = PresetPlace{};
  state.last_random_category = patch.category;
}

std::vector<float> random_param_values(std::span<const ParamSpec> specs, std::uint64_t& rng) {
  std::vector<float> values;
  values.reserve(specs.size());
  for (const ParamSpec& spec : specs) {
    const std::uint64_t out = xorshift_step(rng);
    const bool stepped_with_labels = spec.kind == ParamKind::stepped && !spec.labels.empty();
    if (spec.kind == ParamKind::continuous || (spec.kind == ParamKind::stepped && !stepped_with_labels)) {
      values.push_back(spec.from_normalized(unit_from_output(out)));
    } else {
      // A toggle gets two steps and a labelled row one step per label. For example, three labels,
      // min 0 and output 7 give 0 + 7 % 3 = 1.
      const std::uint64_t steps = spec.kind == ParamKind::toggle ? 2 : spec.labels.size();
      values.push_back(spec.clamp_value(spec.min + static_cast<float>(out % steps)));
    }
  }
  return values;
}

}  // namespace mosswork
