/*
 * Input handlers and tooltips for the layer buttons and the matrix button. A press on a tab or a
 * random button records its layer in the shared index before the wrapped control acts.
 */
#include <variant>

#include "product/editor/binding_types.h"
#include "product/params/param_table.h"

namespace korvo {

void LayerTab::handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) {
  if (std::holds_alternative<mosswork::control_event::Press>(event)) *current_ = layer_;
  tab_.handle_input(event, model);
}

void LayerRandomButton::handle_input(const mosswork::ControlEventKind& event, mosswork::ModelHandle model) {
  // Setting the index first means the random generator from build_editor, which reads it, rebuilds
  // this button's layer.
  if (std::holds_alternative<mosswork::control_event::Press>(event)) *current_ = layer_;
  command_.handle_input(event, model);
}

std::optional<std::string> LayerRandomButton::tooltip(const mosswork::Model&) const {
  return layer_ == 0 ? "Random: a new sound on Layer 1; Layer 2 and FX stay"
                     : "Random: a new sound on Layer 2; Layer 1 and FX stay";
}

bool matrix_slot_active(std::span<const float> values, std::uint32_t layer, std::uint32_t slot) {
  const std::uint32_t on = matrix_row(layer, slot, 0);
  // Rows on, on + 1 and on + 2 are the slot's switch, source and destination; all three must be
  // set for the slot to count.
  return values[on] >= 0.5f && values[on + 1] > 0.0f && values[on + 2] > 0.0f;
}

std::string matrix_tooltip(std::span<const float> values, std::uint32_t layer) {
  std::uint32_t active = 0;
  for (std::uint32_t s = 0; s < MATRIX_SLOT_COUNT; ++s) active += matrix_slot_active(values, layer, s) ? 1 : 0;
  return "Mod Matrix, Layer " + std::to_string(layer + 1) + "  " + std::to_string(active) + " slot" +
         (active == 1 ? "" : "s") + " active";
}

}  // namespace korvo
