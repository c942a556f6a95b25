/*
 * Design keeps one float per row of the parameter table, starting from each row's default. The
 * setters below find a row by parameter id and layer, by arpeggiator field or by matrix slot
 * field, and write host values into it. preset() copies the leading rows as id-value pairs, and
 * factory_designs gathers every family's designs into one bank.
 */
#include "product/presets/design.h"

#include "product/params/param_table.h"
#include "support/fatal.h"

namespace korvo::factory {

Design::Design(std::string category, std::string name, std::string comment)
    : category_(std::move(category)), name_(std::move(name)), comment_(std::move(comment)) {
  // Rows follow param_table order, and preset() reads row i as id i.
  for (const mosswork::ParamSpec& spec : param_table()) values_.push_back(spec.default_value);
}

float& Design::operator()(ParamId id, std::uint32_t layer) {
  // Global parameters resolve through layer 0, so the layer argument has no effect for them.
  return values_[is_global_param(id) ? param_row(0, id) : patch_row(layer, id)];
}

float& Design::arp(std::uint32_t layer, ArpField field) { return values_[arp_field_row(layer, field)]; }

void Design::env1(std::uint32_t layer, Envelope e) {
  (*this)(ParamId::env1_attack, layer) = e.attack;
  (*this)(ParamId::env1_decay, layer) = e.decay;
  (*this)(ParamId::env1_sustain, layer) = e.sustain;
  (*this)(ParamId::env1_release, layer) = e.release;
}

void Design::env2(std::uint32_t layer, Envelope e) {
  (*this)(ParamId::env2_attack, layer) = e.attack;
  (*this)(ParamId::env2_decay, layer) = e.decay;
  (*this)(ParamId::env2_sustain, layer) = e.sustain;
  (*this)(ParamId::env2_release, layer) = e.release;
}

// The slot's own fields are rows of that slot, and enum values are stored as floats of their
// underlying numbers. The depth lives in a separate per-slot parameter found through
// slot_depth_param.
void Design::route(std::uint32_t layer, std::uint64_t slot, Route r) {
  const auto field = [&](SlotField f) -> float& { return values_[slot_row(layer, slot, f)]; };
  field(SlotField::On) = 1.0f;
  field(SlotField::Source) = static_cast<float>(r.source);
  field(SlotField::Dest) = static_cast<float>(r.dest);
  field(SlotField::Curve) = static_cast<float>(r.curve);
  field(SlotField::ScaleBy) = static_cast<float>(r.scale_by);
  field(SlotField::ScaleCurve) = static_cast<float>(r.scale_curve);
  const auto depth = slot_depth_param(slot);
  if (!depth) mosswork::fatal("a layer has 16 matrix slots");
  (*this)(*depth, layer) = r.depth;
}

void Design::route_off(std::uint32_t layer, std::uint64_t slot) { values_[slot_row(layer, slot, SlotField::On)] = 0.0f; }

mosswork::Preset Design::preset() const {
  // An arpeggiator switched on in either layer lengthens the record: on in Layer 2 alone still
  // gives 395 ids, and both off give 381.
  const bool plays_arp = values_[arp_field_row(LAYER1, ArpField::On)] != 0.0f ||
                         values_[arp_field_row(LAYER2, ArpField::On)] != 0.0f;
  const std::uint32_t count = plays_arp ? IDS_WITH_ARP : IDS_WITHOUT_ARP;
  mosswork::Preset preset;
  preset.name = name_;
  preset.category = category_;
  preset.author = "Tarvik Labs";
  preset.comment = comment_;
  for (std::uint32_t id = 0; id < count; ++id) preset.params.emplace_back(id, values_[id]);
  return preset;
}

std::vector<Design> factory_designs() {
  std::vector<Design> designs;
  // Families are appended in this order, which fixes the bank's order.
  bass_and_dual_designs(designs);
  keys_and_lead_designs(designs);
  pad_and_split_designs(designs);
  return designs;
}

}  // namespace korvo::factory
