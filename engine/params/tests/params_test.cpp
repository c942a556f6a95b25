/*
 * Checks the parameter layer against the host layout and the engine's tables. Every host index
 * from 0 to 399 is checked for where it lands, how its value shifts and which sync switch it pairs
 * with. The definition table is checked for its ranges and counts, and the formatting,
 * control-position and tempo-sync laws for their numbers. Matrix slot decoding and the default
 * patch are checked through LayerPatch, Slot and their helpers from matrix_slot.h.
 */
#include "engine/params/matrix_slot.h"
#include "engine/params/params.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace korvo {
namespace {

// Expected ParamId of every engine row, written from the layout of the host table:
// a layer's 75 rows are ids 0..50, then Width..Distrib (52..59), then the 16 slot
// depths (94..109); the 35 global rows are Bend Range (51) then ids 60..93.
std::size_t expected_layer_row_id(std::size_t r) {
  // Rows 0..50 are ids 0..50, one for one.
  if (r <= 50) return r;
  // Rows 51..58 skip id 51 (Bend Range, a global id), so row 58 is id 59.
  if (r <= 58) return r + 1;
  // Rows 59..74 are the slot depths: row 59 gives 94, row 74 gives 109.
  return r - 59 + 94;
}

TEST(HostMapping, EveryHostIndexLandsWhereTheLayoutSays) {
  // Ids 1, 3, 8 and 10 (coarse and octave of both oscillators) in layer 0, and the same ids plus
  // 75 in layer 1.
  const std::set<std::uint64_t> integer_rows = {1, 3, 8, 10, 76, 78, 83, 85};
  // Rate row to sync row: LFO 1 (43 to 44) and LFO 2 (49 to 50) in layer 0, the same plus 75 in
  // layer 1, and delay_time (id 76, global row 151 + 16 = 167) to delay_sync (id 79, row 170).
  const std::map<std::uint64_t, std::uint64_t> sync_rows = {{43, 44}, {49, 50}, {118, 119}, {124, 125}, {167, 170}};
  std::size_t seen = 0;
  // Runs five indices past the table, so the None kind and its empty sync lookup are checked too.
  for (std::uint64_t i = 0; i < HOST_PARAM_COUNT + 5; ++i) {
    SCOPED_TRACE(i);
    const HostTarget t = host_target(i);
    if (i < 150) {
      ASSERT_EQ(t.kind, HostParamKind::LayerRow);
      EXPECT_EQ(t.layer, i < 75 ? 0 : 1);
      EXPECT_EQ(index_of(t.id), expected_layer_row_id(i % 75));
      EXPECT_TRUE(is_patch_param(t.id));
      // Round trip: the row given for this layer and id must be the index itself.
      EXPECT_EQ(param_row(t.layer, t.id), i);
    } else if (i < 185) {
      ASSERT_EQ(t.kind, HostParamKind::GlobalRow);
      // Row 150 is Bend Range (id 51); from row 151 on, row 151 + k is id 60 + k.
      EXPECT_EQ(index_of(t.id), i == 150 ? 51u : 60 + (i - 151));
      EXPECT_TRUE(is_global_param(t.id));
      // A global id gives the same row from either layer.
      EXPECT_EQ(param_row(0, t.id), i);
      EXPECT_EQ(param_row(1, t.id), i);
    } else if (i < 377) {
      ASSERT_EQ(t.kind, HostParamKind::SlotField);
      // 185 + 96 * layer + 6 * slot + field.
      EXPECT_EQ(185 + 96 * std::uint64_t{t.layer} + 6 * std::uint64_t{t.slot} + static_cast<std::uint64_t>(t.field), i);
      EXPECT_LT(t.slot, 16);
    } else if (i < 381) {
      ASSERT_EQ(t.kind, HostParamKind::Switch);
      EXPECT_EQ(static_cast<std::uint64_t>(t.sw), i - 377);
    } else if (i < 395) {
      ASSERT_EQ(t.kind, HostParamKind::Arp);
      // Seven arp parameters per layer: layer 0 at 381..387, layer 1 at 388..394.
      EXPECT_EQ(381 + 7 * std::uint64_t{t.layer} + t.arp_index, i);
    } else {
      EXPECT_EQ(t.kind, HostParamKind::None);
    }

    // Integer rows are counted from 0 by the host; nothing else shifts.
    const float shifted = host_to_engine_value(i, 2.0f);
    // param_def is read only in this branch, where t.id is a real layer id; slot, switch, arp and
    // None indices leave t.id at its default.
    if (integer_rows.contains(i)) {
      EXPECT_EQ(shifted, 2.0f + param_def(t.id).min);
    } else {
      EXPECT_EQ(shifted, 2.0f);
    }
    const auto sync = sync_switch_row(i);
    if (sync_rows.contains(i)) {
      ASSERT_TRUE(sync.has_value());
      EXPECT_EQ(*sync, sync_rows.at(i));
    } else {
      EXPECT_FALSE(sync.has_value());
    }
    if (t.kind != HostParamKind::None) ++seen;
  }
  // Matching HOST_PARAM_COUNT means every index below 395 has a kind and the five beyond it have
  // none.
  EXPECT_EQ(seen, HOST_PARAM_COUNT);
}

TEST(HostMapping, NamedCases) {
  // Layer 1 adds 75 to the layer row: lfo1_rate (id 43) lands at 118.
  EXPECT_EQ(param_row(1, ParamId::lfo1_rate), 118u);
  // Slot depths fill the last 16 rows of a layer: slot 15 of layer 1 is 75 + 74 = 149.
  EXPECT_EQ(param_row(0, ParamId::matrix_slot0_depth), 59u);
  EXPECT_EQ(param_row(1, ParamId::matrix_slot15_depth), 149u);
  EXPECT_EQ(param_row(0, ParamId::pitch_bend_range), 150u);
  EXPECT_EQ(param_row(1, ParamId::pitch_bend_range), 150u);
  // dynamics_mix is id 93, the last global, at 151 + 33 = 184.
  EXPECT_EQ(param_row(1, ParamId::dynamics_mix), 184u);
  EXPECT_EQ(param_row(0, ParamId::master_drift), 153u);

  // Osc 1 Coarse has minimum -7, so host 0 is -7; Osc 1 Octave's minimum -4 turns host 8 into 4.
  EXPECT_EQ(host_to_engine_value(1, 0.0f), -7.0f);
  EXPECT_EQ(host_to_engine_value(3, 8.0f), 4.0f);
  EXPECT_EQ(host_to_engine_value(0, 2.0f), 2.0f);
  // Row 300 is a slot field, and slot fields pass unchanged.
  EXPECT_EQ(host_to_engine_value(300, 5.0f), 5.0f);
  // Every host default agrees with the engine default after the shift (Osc 2 Octave host 3 is -1).
  EXPECT_EQ(host_to_engine_value(10, 3.0f), -1.0f);

  // Cutoff (row 19) has no sync switch, nor has a slot field.
  EXPECT_EQ(sync_switch_row(19), std::nullopt);
  EXPECT_EQ(sync_switch_row(200), std::nullopt);

  EXPECT_EQ(slot_depth_param(0), ParamId::matrix_slot0_depth);
  EXPECT_EQ(slot_depth_param(15), ParamId::matrix_slot15_depth);
  EXPECT_EQ(slot_depth_param(16), std::nullopt);
}

TEST(ParamTable, IdentitiesAreEitherPatchOrGlobalAndRangesHold) {
  std::size_t patch = 0, global = 0;
  std::set<std::string_view> keys;
  for (std::size_t id = 0; id < PARAM_COUNT; ++id) {
    SCOPED_TRACE(id);
    const ParamDef& def = PARAM_DEFS[id];
    // Exactly one of the two holds for every id.
    EXPECT_NE(is_patch_param(param_id(id)), is_global_param(param_id(id)));
    patch += is_patch_param(param_id(id));
    global += is_global_param(param_id(id));
    EXPECT_LE(def.min, def.max);
    EXPECT_GE(def.default_value, def.min);
    EXPECT_LE(def.default_value, def.max);
    // Keys must be unique; the message names a repeated key.
    EXPECT_TRUE(keys.insert(def.key).second) << def.key;
    if (def.kind == DefKind::Choice) {
      EXPECT_EQ(def.min, 0.0f);
      // A Choice covers labels 0..max, so max + 1 is the label count.
      EXPECT_EQ(def.max + 1.0f, static_cast<float>(def.labels.size()));
      EXPECT_TRUE(def.unit.empty());
    }
  }
  // Together the two counts make PARAM_COUNT.
  EXPECT_EQ(patch, 75u);
  EXPECT_EQ(global, 35u);
  EXPECT_EQ(PARAM_DEFS[19].key, "cutoff");
  EXPECT_EQ(PARAM_DEFS[74].unit, "\xC2\xB0");
  EXPECT_EQ(PARAM_DEFS[109].name, "Slot 16 Depth");
  EXPECT_EQ(param_def(ParamId::portamento_time).kind, DefKind::LogSkew);
  // Index 4 is the step-rate choice that Arp::set_param maps through ARP_RATES.
  EXPECT_EQ(ARP_PARAM_DEFS[4].labels[ARP_PARAM_DEFS[4].labels.size() - 1], "1/32");
}

TEST(FormatValue, GivesTheEngineTexts) {
  struct Case {
    ParamId id;
    float value;
    const char* text;
  };
  // Stepped kinds round half away from zero (2.5 st gives 3, -2.5 gives -3); NaN prints as 0 st or
  // Off, and out-of-range or NaN choice values still give a label. Continuous kinds print two
  // decimals and the unit, unitless levels three decimals.
  const Case cases[] = {
      {ParamId::cutoff, 440.0f, "440.00 Hz"},
      {ParamId::osc1_level, 0.8f, "0.800"},
      {ParamId::osc2_octave, -1.0f, "-1 oct"},
      {ParamId::osc1_coarse, 7.0f, "7 st"},
      {ParamId::osc1_coarse, 2.5f, "3 st"},
      {ParamId::osc1_coarse, -2.5f, "-3 st"},
      {ParamId::osc1_coarse, std::numeric_limits<float>::quiet_NaN(), "0 st"},
      {ParamId::amp_env_bypass, 0.5f, "On"},
      {ParamId::amp_env_bypass, 0.49f, "Off"},
      {ParamId::amp_env_bypass, std::numeric_limits<float>::quiet_NaN(), "Off"},
      {ParamId::filter_mode, 7.0f, "Notch"},
      {ParamId::filter_mode, -2.0f, "LP"},
      {ParamId::filter_mode, 1.5f, "BP"},
      {ParamId::filter_mode, std::numeric_limits<float>::quiet_NaN(), "LP"},
      {ParamId::env1_release, 0.3f, "0.30 s"},
      {ParamId::phaser_stereo, 180.0f, "180.00 \xC2\xB0"},
      {ParamId::layer_detune, -12.345f, "-12.35 ct"},
      {ParamId::lfo1_shape, 5.0f, "S&H"},
      {ParamId::dynamics_threshold, -12.0f, "-12.00 dB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(format_value(param_def(c.id), c.value), c.text) << index_of(c.id) << " " << c.value;
  }
}

TEST(ControlPosition, SkewLawsPutTheCentreMidway) {
  const ParamDef& rate = param_def(ParamId::lfo1_rate);
  // lfo1_rate: minimum 0.01 at 0, mid 5 at the centre, maximum 40 at 1; a value past the maximum
  // is held at 1.
  EXPECT_FLOAT_EQ(control_position(rate, 0.01f), 0.0f);
  EXPECT_FLOAT_EQ(control_position(rate, 5.0f), 0.5f);
  EXPECT_FLOAT_EQ(control_position(rate, 40.0f), 1.0f);
  EXPECT_FLOAT_EQ(control_position(rate, 1000.0f), 1.0f);
  // Glide Time (minimum 0) follows the second law: mid at 0.5, max at 1.
  const ParamDef& glide = param_def(ParamId::portamento_time);
  EXPECT_NEAR(control_position(glide, 0.0f), 0.0f, 1e-6);
  EXPECT_NEAR(control_position(glide, 0.1f), 0.5f, 1e-5);
  EXPECT_NEAR(control_position(glide, 0.5f), 1.0f, 1e-5);
  // Layer Detune: mid 20 ct at a quarter of the control either side of the centre.
  const ParamDef& detune = param_def(ParamId::layer_detune);
  EXPECT_NEAR(control_position(detune, 0.0f), 0.5f, 1e-6);
  EXPECT_NEAR(control_position(detune, 20.0f), 0.75f, 1e-5);
  EXPECT_NEAR(control_position(detune, -20.0f), 0.25f, 1e-5);
  EXPECT_NEAR(control_position(detune, -50.0f), 0.0f, 1e-5);
  EXPECT_FLOAT_EQ(control_position(param_def(ParamId::osc1_pw), 0.5f), 0.5f);

  // Position to value and back must come out within 2e-5 for each law.
  for (const ParamId id : {ParamId::cutoff, ParamId::portamento_time, ParamId::layer_detune, ParamId::drive}) {
    const ParamDef& def = param_def(id);
    for (float p : {0.0f, 0.1f, 0.3f, 0.5f, 0.8f, 1.0f}) {
      EXPECT_NEAR(control_position(def, value_at_position(def, p)), p, 2e-5) << def.key << " " << p;
    }
  }
  // The editor's law for Cutoff: below the middle min * (mid / min)^(2p).
  EXPECT_NEAR(value_at_position(param_def(ParamId::cutoff), 0.25f), 16.3516f * std::sqrt(800.0f / 16.3516f), 1e-2);
}

TEST(SyncedRate, PicksTheTempoDivisionFromTheKnobPosition) {
  LayerPatch p = default_patch();
  // The lambda writes into p.values, which this span views, so each synced_rate call reads the
  // values just set.
  const auto values = std::span<const float, PARAM_COUNT>(p.values);
  auto rate = [&](float hz, float sync, float tempo) {
    p.values[index_of(ParamId::lfo1_rate)] = hz;
    p.values[index_of(ParamId::lfo1_sync)] = sync;
    return synced_rate(values, ParamId::lfo1_rate, ParamId::lfo1_sync, tempo);
  };
  EXPECT_EQ(rate(7.0f, 0.0f, 120.0f), 7.0f);  // sync off: the free rate
  // A NaN sync switch counts as off.
  EXPECT_EQ(rate(7.0f, std::numeric_limits<float>::quiet_NaN(), 120.0f), 7.0f);
  EXPECT_FLOAT_EQ(rate(0.01f, 1.0f, 120.0f), 0.5f);  // "1/1": 4 beats at 2 beats a second
  EXPECT_FLOAT_EQ(rate(5.0f, 1.0f, 120.0f), 4.0f);   // the middle: 8.5 rounds up to "1/8"
  EXPECT_FLOAT_EQ(rate(40.0f, 1.0f, 120.0f), 24.0f);  // "1/32T"
  EXPECT_FLOAT_EQ(rate(40.0f, 1.0f, 90.0f), 18.0f);
  // A NaN rate value picks division 0.
  EXPECT_EQ(sync_division_index(param_def(ParamId::lfo1_rate), std::numeric_limits<float>::quiet_NaN()), 0u);
  // The delay's pair in the global rows works the same way.
  p.values[index_of(ParamId::delay_time)] = 2.0f;
  p.values[index_of(ParamId::delay_sync)] = 1.0f;
  EXPECT_FLOAT_EQ(synced_rate(values, ParamId::delay_time, ParamId::delay_sync, 120.0f), 24.0f);
}

TEST(MatrixSlots, HostFieldsDecodeAsTheFieldsSay) {
  Slot s;
  // The on switch uses the same 0.5 threshold as a Toggle.
  apply_slot_field(s, SlotField::On, 0.5f);
  EXPECT_EQ(s.on, 1);
  apply_slot_field(s, SlotField::On, 0.49f);
  EXPECT_EQ(s.on, 0);
  apply_slot_field(s, SlotField::Source, 12.0f);
  EXPECT_EQ(s.source, 12);
  // Source codes run 0..12; 13 and NaN reset the source to 0.
  apply_slot_field(s, SlotField::Source, 13.0f);
  EXPECT_EQ(s.source, 0);
  apply_slot_field(s, SlotField::Source, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(s.source, 0);
  apply_slot_field(s, SlotField::Dest, 15.0f);
  EXPECT_EQ(s.dest, 15);
  // Dest codes run 0..15; 16 resets it to 0.
  apply_slot_field(s, SlotField::Dest, 16.0f);
  EXPECT_EQ(s.dest, 0);
  // Curve code 11 splits into row 3, column 2; 12 is out of range and resets both to 0.
  apply_slot_field(s, SlotField::Curve, 11.0f);
  EXPECT_EQ(s.curve_row, 3);
  EXPECT_EQ(s.curve_col, 2);
  apply_slot_field(s, SlotField::Curve, 12.0f);
  EXPECT_EQ(s.curve_row, 0);
  EXPECT_EQ(s.curve_col, 0);
  // 8.4 rounds to 8.
  apply_slot_field(s, SlotField::ScaleBy, 8.4f);
  EXPECT_EQ(s.scale_by, 8);
  apply_slot_field(s, SlotField::ScaleCurve, 4.5f);  // rounds half away: 5 -> Bipolar Log
  EXPECT_EQ(s.scale_curve_row, 1);
  EXPECT_EQ(s.scale_curve_col, 2);
  // No field writes the depth, so it keeps its starting 0.
  EXPECT_EQ(s.depth, 0.0f);

  // host_byte holds values to 0..255.
  EXPECT_EQ(host_byte(200.0f), 200);
  EXPECT_EQ(host_byte(300.0f), 255);
  EXPECT_EQ(host_byte(-3.0f), 0);
  EXPECT_EQ(MOD_SOURCE_NAMES[0], "\xE2\x80\x94");
  EXPECT_EQ(MOD_DEST_NAMES[13], "LFO 1 Rate");
  EXPECT_EQ(MOD_CURVE_NAMES[mod_curve_index(3, 2)], "Unipolar Log");
  // Of sources 1..12, only 3, 4, 8, 11 and 12 are bipolar.
  for (std::uint8_t src = 1; src <= 12; ++src) {
    const bool bipolar = src == 3 || src == 4 || src == 8 || src == 11 || src == 12;
    EXPECT_EQ(is_bipolar_source(src), bipolar) << int(src);
  }
}

TEST(DefaultPatch, HasTheThreeStandardRoutesAndDefaults) {
  const LayerPatch p = default_patch();
  EXPECT_EQ(p.values[index_of(ParamId::cutoff)], 1000.0f);
  EXPECT_EQ(p.values[index_of(ParamId::osc2_octave)], -1.0f);
  // Slot 0 routes source 2 to dest 6 and is switched on.
  EXPECT_EQ(p.slots[0].source, 2);
  EXPECT_EQ(p.slots[0].dest, 6);
  EXPECT_EQ(p.slots[0].on, 1);
  // The bit pattern pins slot 1's stored depth exactly, while its parameter copy in values[95] is
  // checked to 1e-6.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(p.slots[1].depth), 0x3E24C7B0u);
  EXPECT_EQ(p.slots[1].source, 3);
  EXPECT_EQ(p.slots[1].dest, 1);
  EXPECT_EQ(p.slots[2].source, 11);
  EXPECT_EQ(p.slots[2].dest, 8);
  // values[94 + s] is matrix_slot{s}_depth, the depth of slot s as a parameter.
  EXPECT_EQ(p.values[94], 1.0f);
  EXPECT_NEAR(p.values[95], 0.160918f, 1e-6);
  EXPECT_EQ(p.values[96], 1.0f);
  // Slots 3..15 are empty and their depth parameters are 0.
  for (std::size_t s = 3; s < 16; ++s) {
    EXPECT_EQ(p.slots[s], Slot{});
    EXPECT_EQ(p.values[94 + s], 0.0f);
  }
}

}  // namespace
}  // namespace korvo
