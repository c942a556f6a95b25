#pragma once

// The steps the category recipes share. Each draws from the builder's
// generator in a fixed order and writes host values of the target layer.

#include <cstdint>
#include <span>
#include <string_view>

#include "mosswork/random/random.h"
#include "product/random/patch_builder.h"

namespace korvo {

struct Interval {
  std::int8_t octaves;
  std::int8_t semitones;
  float weight;
};

struct RouteTemplate {
  float min_depth;
  float max_depth;
  ModCurve curve;
  ModDest dest;
  ModSource source;
  bool bipolar;  // the depth's sign is drawn
};

// Weights of the cross-modulation types; Off takes what is left of 1.
struct CrossModWeights {
  float sync;
  float fm;
  float ring;
  bool sweep_by_lfo2;  // a hard-sync sweep comes from LFO 2, else from Env 1
};

using WidthTable = std::span<const mosswork::WeightedItem>;

void set_osc2_interval(PatchBuilder& b, std::int8_t octaves, std::int8_t semitones, float fine);
// Fills the next free slot (On, the fields, Lin scale curve, depth held to
// -1..1); past slot 16 the route is dropped.
void add_route(PatchBuilder& b, ModSource source, ModDest dest, ModCurve curve, ModSource scale_by, float depth);
void setup_hard_sync(PatchBuilder& b, float x, bool sweep_by_lfo2);
void random_glide(PatchBuilder& b, float chance, float shortest, float longest, float legato_chance);
// Up to `most` routes from the table (each template at most once); a higher
// x gives more and deeper routes.
void add_random_routes(PatchBuilder& b, std::span<const RouteTemplate> table, float x, float most);
// Slot 2 keeps its LFO 1 to Pitch route.
void add_vibrato(PatchBuilder& b, float depth, float lowest_rate, float highest_rate, float delay, bool mod_wheel);
void random_voicing(PatchBuilder& b, float voice, WidthTable widths, float x);
void random_cross_mod(PatchBuilder& b, CrossModWeights weights, float x);
// The LFO rate value that selects a tempo division when the rate's sync is on.
float division_value(ParamId rate, std::string_view label);

}  // namespace korvo
