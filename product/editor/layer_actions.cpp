/*
 * Carries out the layer and slot actions on the model. layer_params lists a layer's rows in one
 * fixed order, so two layers' lists pair up index by index. Each action opens an UndoStep before
 * its gestures, so they close as one group when the step goes out of scope.
 */
#include "product/editor/layer_actions.h"

#include <algorithm>

#include "product/editor/binding_types.h"
#include "product/params/param_table.h"
#include "support/fatal.h"

namespace korvo {
namespace {

// Groups every gesture of an action into one undo step.
class UndoStep {
 public:
  // Begins the group on construction and ends it on destruction; copying is deleted so each begin
  // has exactly one end.
  explicit UndoStep(mosswork::ModelHandle model) : model_(model.model()) { model_.begin_group(); }
  ~UndoStep() { model_.end_group(); }
  UndoStep(const UndoStep&) = delete;
  UndoStep& operator=(const UndoStep&) = delete;

 private:
  mosswork::Model& model_;
};

}  // namespace

void one_gesture(mosswork::ModelHandle model, std::uint32_t param, float value) {
  model.begin_gesture(param);
  model.set_value(param, value);
  model.end_gesture(param);
}

std::array<std::uint32_t, LAYER_PARAMS_COUNT> layer_params(std::uint32_t layer) {
  std::array<std::uint32_t, LAYER_PARAMS_COUNT> rows{};
  std::size_t n = 0;
  // Fills the array in this order: the layer ids, then each slot's matrix fields in turn, then the
  // arpeggiator rows.
  for (const ParamId id : LAYER_PARAM_IDS) rows[n++] = row(layer, id);
  for (std::uint32_t s = 0; s < MATRIX_SLOT_COUNT; ++s)
    for (std::uint32_t f = 0; f < MATRIX_FIELD_COUNT; ++f) rows[n++] = matrix_row(layer, s, f);
  for (std::uint32_t k = 0; k < ARP_ROW_COUNT; ++k) rows[n++] = arp_row(layer, k);
  return rows;
}

void copy_layer_1_to_2(mosswork::ModelHandle model) {
  const UndoStep step(model);
  const auto sources = layer_params(0);
  const auto destinations = layer_params(1);
  // These destination rows are skipped during the copy; detune is then set to 6 on its own.
  const std::uint32_t kept[] = {row(1, ParamId::layer_level), row(1, ParamId::layer_mute), row(1, ParamId::layer_pan),
                                row(1, ParamId::layer_detune)};
  for (std::size_t i = 0; i < sources.size(); ++i) {
    if (std::find(std::begin(kept), std::end(kept), destinations[i]) != std::end(kept)) continue;
    one_gesture(model, destinations[i], model.model().value(sources[i]));
  }
  one_gesture(model, row(1, ParamId::layer_detune), 6.0f);
  one_gesture(model, FIRST_SWITCH_ROW, 1.0f);
}

void reset_layer(mosswork::ModelHandle model, std::uint32_t layer) {
  const UndoStep step(model);
  for (const std::uint32_t p : layer_params(layer)) model.reset_to_default(p);
}

void clear_matrix_slot(mosswork::ModelHandle model, std::uint32_t layer, std::uint32_t slot) {
  const auto depth = slot_depth_param(slot);
  // The depth lookup runs before the UndoStep exists, so a slot without a depth fails before any
  // group is begun.
  if (!depth) mosswork::fatal("16 slots have depths");
  const UndoStep step(model);
  for (std::uint32_t f = 0; f < MATRIX_FIELD_COUNT; ++f) one_gesture(model, matrix_row(layer, slot, f), 0.0f);
  one_gesture(model, row(layer, *depth), 0.0f);
}

}  // namespace korvo
