#pragma once

// The factory sounds as their designer writes them: each preset starts from
// the parameter defaults and changes what it names (a wave, a cutoff, a
// route), so a design reads as the list of its deliberate choices. Values are
// host values (choices as label indices, octaves and semitones counted from
// their lowest label).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/params/matrix_slot.h"
#include "engine/params/params.h"
#include "mosswork/presets/preset_text.h"
#include "product/random/patch_builder.h"

namespace korvo::factory {

namespace hv = host_value;

inline constexpr std::uint32_t LAYER1 = 0, LAYER2 = 1;

// Ids a factory text carries: every parameter up to the layer switches; a
// preset that plays an arpeggiator carries the arpeggiator rows too.
inline constexpr std::uint32_t IDS_WITHOUT_ARP = 381;
inline constexpr std::uint32_t IDS_WITH_ARP = 395;

struct Envelope {
  float attack, decay, sustain, release;
};

// One route of a layer's matrix: source to destination at a depth, with an
// optional scaling source.
struct Route {
  ModSource source;
  ModDest dest;
  float depth;
  ModCurve curve = ModCurve::Lin;
  ModSource scale_by = ModSource::None;
  ModCurve scale_curve = ModCurve::Lin;
};

class Design {
 public:
  Design(std::string category, std::string name, std::string comment);

  // A parameter of a layer, or a global one (the layer is then ignored).
  float& operator()(ParamId id, std::uint32_t layer = LAYER1);
  float& arp(std::uint32_t layer, ArpField field);
  float& layer2_on() { return values_[377]; }
  float& split_on() { return values_[378]; }
  float& split_point() { return values_[379]; }
  float& lfo2_link() { return values_[380]; }

  void env1(std::uint32_t layer, Envelope e);
  void env2(std::uint32_t layer, Envelope e);
  // Matrix slot `slot` (0-15) of a layer becomes `route`, switched on.
  void route(std::uint32_t layer, std::uint64_t slot, Route route);
  // Switches a slot off (its fields keep their values).
  void route_off(std::uint32_t layer, std::uint64_t slot);

  // The preset record as the factory text holds it (ids in order, no product or version).
  mosswork::Preset preset() const;
  const std::string& name() const { return name_; }

 private:
  std::string category_, name_, comment_;
  std::vector<float> values_;
};

// The default matrix of every layer keeps three routes; factory designs use
// the others from here on.
inline constexpr std::uint64_t AMP_SLOT = 0, VIBRATO_SLOT = 1, SPREAD_SLOT = 2, FIRST_FREE_SLOT = 3;

// The fifteen factory designs in their table order. Each sets its Volume so
// that stepping through the bank does not jump in level: a chord held on any
// preset, limiter off, measures about -17 LUFS, within 2 dB of the bank's
// median (the factory levels test in tools/clap-host plays and checks it).
// Volume scales the output after the effects (only the limiter, when on,
// comes after it), so it moves the level and nothing else.
std::vector<Design> factory_designs();

// The designs of each category family (one file each).
void bass_and_dual_designs(std::vector<Design>& out);
void keys_and_lead_designs(std::vector<Design>& out);
void pad_and_split_designs(std::vector<Design>& out);

}  // namespace korvo::factory
