/*
 * Builds the editor's bindings and the conditions that dim them. Layer rows are looked up by layer
 * and id, and knob and fader bindings get a layer tooltip unless their row lies past the engine
 * rows. Dimmed wraps any binding with a test over the current values. A DimCondition pairs the
 * rows it reads with a predicate; option_position turns a choice label into the exact float the
 * equality tests compare against, and stops the program when the label is absent.
 */
#include <algorithm>

#include "product/editor/binding_types.h"
#include "product/editor/value_text.h"
#include "product/params/param_table.h"
#include "support/fatal.h"

namespace korvo {
namespace {

// Renders labels as ["A", "B"] for the fatal message; an empty list gives [].
std::string debug_list(const std::vector<std::string>& labels) {
  std::string out = "[";
  for (std::size_t i = 0; i < labels.size(); ++i) out += (i ? ", \"" : "\"") + labels[i] + "\"";
  return out + "]";
}

// Dims when equality with the position matches dim_when_equal, so false dims every other position;
// the comparison is exact, which suits the whole-number positions option_position returns.
DimCondition equals(std::uint32_t param, float position, bool dim_when_equal) {
  return {{param}, [=](std::span<const float> v) { return (v[param] == position) == dim_when_equal; }};
}

}  // namespace

std::uint32_t row(std::uint32_t layer, ParamId id) {
  // param_row is 64-bit; a row that does not fit 32 bits stops the program instead of being
  // truncated.
  const std::uint64_t r = param_row(layer, id);
  if (r > UINT32_MAX) mosswork::fatal("korvo-7b has 395 params");
  return static_cast<std::uint32_t>(r);
}

std::optional<std::string> LayerBinding::tooltip(const mosswork::Model& model) const {
  // Parameter name and its value text, joined by two spaces.
  return model.table()[param_].name + "  " + value_text(model.values(), param_);
}

Dimmed::Dimmed(BindingPtr inner, DimCondition condition) : inner_(std::move(inner)), condition_(std::move(condition)) {
  // The params list is the inner binding's rows followed by each condition row not already
  // present, so it names every value display reads, each once.
  const auto own = inner_->params();
  params_.assign(own.begin(), own.end());
  for (const std::uint32_t p : condition_.params) {
    if (std::find(params_.begin(), params_.end(), p) == params_.end()) params_.push_back(p);
  }
}

mosswork::DisplayState Dimmed::display(const mosswork::Model& model) const {
  mosswork::DisplayState d = inner_->display(model);
  d.inactive = condition_.test(model.values()) ? 1 : 0;
  return d;
}

BindingPtr layer_wrapped(BindingPtr inner, std::uint32_t param) {
  // Rows at or past ENGINE_ROW_COUNT keep the bare binding, with no layer tooltip.
  if (param >= ENGINE_ROW_COUNT) return inner;
  return std::make_unique<LayerBinding>(std::move(inner), param);
}

BindingPtr knob_binding(std::uint32_t param) {
  return layer_wrapped(std::make_unique<mosswork::ParamKnob>(param), param);
}

BindingPtr fader_binding(std::uint32_t param) {
  return layer_wrapped(std::make_unique<mosswork::ParamFader>(param), param);
}

BindingPtr tuned_cutoff_binding(std::uint32_t layer) {
  const std::uint32_t cutoff = row(layer, ParamId::cutoff);
  return layer_wrapped(std::make_unique<TunedCutoffFader>(cutoff, row(layer, ParamId::cutoff_tuned)), cutoff);
}

BindingPtr dim_when(BindingPtr inner, DimCondition condition) {
  return std::make_unique<Dimmed>(std::move(inner), std::move(condition));
}

float option_position(std::uint32_t param, std::string_view label) {
  const mosswork::ParamSpec& spec = param_table()[param];
  std::vector<std::string> labels = spec.labels;
  // A toggle without labels takes Off and On, so "On" maps to 1; a continuous param has no
  // positions and always reaches the fatal call.
  if (spec.kind == mosswork::ParamKind::toggle && labels.empty()) labels = {"Off", "On"};
  if (spec.kind != mosswork::ParamKind::continuous) {
    const auto it = std::find(labels.begin(), labels.end(), label);
    if (it != labels.end()) return static_cast<float>(it - labels.begin());
  }
  mosswork::fatal("param \"" + spec.name + "\" has no position \"" + std::string(label) + "\" (" +
                  debug_list(labels) + ")");
}

DimCondition when_layer2_off() {
  return {{377}, [](std::span<const float> v) { return v[377] < 0.5f; }};
}

DimCondition when_split_unused() {
  return {{377, 378}, [](std::span<const float> v) { return v[377] < 0.5f || v[378] < 0.5f; }};
}

DimCondition when_cross_mod_sync(std::uint32_t layer) {
  const std::uint32_t p = row(layer, ParamId::cross_mod_type);
  return equals(p, option_position(p, "Sync"), true);
}

DimCondition when_cross_mod_not_fm(std::uint32_t layer) {
  const std::uint32_t p = row(layer, ParamId::cross_mod_type);
  return equals(p, option_position(p, "FM"), false);
}

DimCondition when_filter_notch(std::uint32_t layer) {
  const std::uint32_t p = row(layer, ParamId::filter_mode);
  return equals(p, option_position(p, "Notch"), true);
}

DimCondition when_voice_not_solo(std::uint32_t layer) {
  const std::uint32_t p = row(layer, ParamId::voice_mode);
  return equals(p, option_position(p, "Solo"), false);
}

DimCondition when_lfo1_free(std::uint32_t layer) {
  const std::uint32_t p = row(layer, ParamId::lfo1_free_run);
  // Dims once the free-run row reaches 0.5, that is, while a toggle is on.
  return {{p}, [p](std::span<const float> v) { return v[p] >= 0.5f; }};
}

DimCondition when_both_oscs_free(std::uint32_t layer) {
  const std::uint32_t a = row(layer, ParamId::osc1_free_run);
  const std::uint32_t b = row(layer, ParamId::osc2_free_run);
  return {{a, b}, [a, b](std::span<const float> v) { return v[a] >= 0.5f && v[b] >= 0.5f; }};
}

}  // namespace korvo
