/*
 * Assembles one plug-in instance's editor. A fresh shared layer index is made and handed to the
 * bindings and the panels, and the random-patch generator captures it. The state is built from the
 * parameter table, the faceplate and the bridge, and then the live views, panels, generator, seed
 * categories and theme are attached to it.
 */
#include "product/editor/build_editor.h"

#include "product/editor/bindings.h"
#include "product/editor/panels.h"
#include "product/faceplate/faceplate.h"
#include "product/live/live_views.h"
#include "product/params/param_table.h"
#include "product/random/generator.h"

namespace korvo {
namespace {

// Packs one byte per channel with red lowest, the order draw_curve_cell unpacks; each argument
// must stay under 256 or it spills into the next channel.
constexpr std::uint32_t rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

}  // namespace

mosswork::Theme product_theme() {
  return {rgba(24, 24, 27, 255),    rgba(220, 220, 220, 90), rgba(237, 237, 237, 255), rgba(237, 237, 237, 96),
          rgba(180, 180, 186, 255), rgba(255, 255, 255, 18), rgba(31, 156, 255, 150),  rgba(255, 107, 96, 255),
          rgba(255, 255, 255, 14),  rgba(255, 255, 255, 70)};
}

mosswork::EditorState build_editor(std::unique_ptr<mosswork::GuiBridge> bridge, CurrentLayer& current) {
  // Replaces whatever the caller held, so each editor starts addressing layer 0 and shares this
  // index with its own bindings, panels and generator.
  current = std::make_shared<std::uint32_t>(0);
  auto state = mosswork::EditorState::build_or_keep_fault(param_table(), product_faceplate(), build_bindings(current),
                                                          std::move(bridge));
  register_live_views(state);
  register_panels(state, current);
  // A random patch rebuilds the layer last addressed when the patch is asked for.
  state.random_generator = [current](std::uint64_t& rng, std::span<const float> values,
                                     std::span<const float> defaults) {
    return random_patch(*current, rng, values, defaults);
  };
  state.category_for_seed = [](std::uint32_t seed) { return korvo::category_for_seed(seed); };
  state.theme = product_theme();
  return state;
}

mosswork::EditorState build_editor(std::unique_ptr<mosswork::GuiBridge> bridge) {
  // The index outlives this local through the copies the panels and the generator capture.
  CurrentLayer current;
  return build_editor(std::move(bridge), current);
}

}  // namespace korvo
