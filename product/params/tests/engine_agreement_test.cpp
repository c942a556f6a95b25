// The host's parameter table and the engine's definitions describe the same
// parameters twice; every row must agree with the definition the engine reads
// it through, or a host would show one range while the engine uses another.

#include <gtest/gtest.h>

#include <string>

#include "engine/params/matrix_slot.h"
#include "engine/params/params.h"
#include "product/params/param_table.h"

namespace korvo {
namespace {

using mosswork::ParamKind;
using mosswork::ParamSpec;
using mosswork::Taper;

void expect_labels(const ParamSpec& row, std::span<const std::string_view> labels) {
  ASSERT_EQ(row.labels.size(), labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) EXPECT_EQ(row.labels[i], std::string(labels[i]));
}

// A row against the engine definition it is read through and the engine's default value.
// Integer definitions are counted from 0 by the host, so their range and default are
// shifted by the minimum.
void expect_row_matches(const ParamSpec& row, const ParamDef& def, float default_value, const std::string& prefix,
                        std::size_t index) {
  SCOPED_TRACE("row " + std::to_string(index) + " " + row.name);
  EXPECT_EQ(row.name, prefix + std::string(def.name));
  switch (def.kind) {
    case DefKind::Integer:
      EXPECT_EQ(row.kind, ParamKind::stepped);
      EXPECT_EQ(row.min, 0.0f);
      EXPECT_EQ(row.max, def.max - def.min);
      EXPECT_EQ(row.default_value, default_value - def.min);
      return;
    case DefKind::Toggle:
      EXPECT_EQ(row.kind, ParamKind::toggle);
      break;
    case DefKind::Choice:
      EXPECT_EQ(row.kind, ParamKind::stepped);
      expect_labels(row, def.labels);
      break;
    case DefKind::Linear:
      EXPECT_EQ(row.kind, ParamKind::continuous);
      EXPECT_TRUE(row.taper == Taper::linear || row.taper == Taper::bipolar_linear);
      EXPECT_EQ(row.unit, std::string(def.unit));
      break;
    case DefKind::LogSkew:
      EXPECT_EQ(row.kind, ParamKind::continuous);
      EXPECT_EQ(row.taper, Taper::skewed);
      EXPECT_EQ(row.mid, def.mid);
      EXPECT_EQ(row.unit, std::string(def.unit));
      break;
    case DefKind::BipolarSkew:
      EXPECT_EQ(row.kind, ParamKind::continuous);
      EXPECT_EQ(row.taper, Taper::bipolar_skewed);
      EXPECT_EQ(row.mid, def.mid);
      EXPECT_EQ(row.unit, std::string(def.unit));
      break;
  }
  EXPECT_EQ(row.min, def.min);
  EXPECT_EQ(row.max, def.max);
  EXPECT_EQ(row.default_value, default_value);
}

TEST(ParamTableAndEngine, AgreeOnEveryRow) {
  const auto table = param_table();
  ASSERT_EQ(table.size(), HOST_PARAM_COUNT);
  // A layer's defaults are those of the engine's default patch (its matrix routes included).
  const LayerPatch patch = default_patch();
  std::array<std::array<Slot, MATRIX_SLOTS>, 2> slots_from_rows{};
  for (std::size_t index = 0; index < table.size(); ++index) {
    const ParamSpec& row = table[index];
    const HostTarget target = host_target(index);
    const std::string prefix = target.layer == 0 ? "L1 " : "L2 ";
    switch (target.kind) {
      case HostParamKind::LayerRow:
        expect_row_matches(row, param_def(target.id), patch.values[index_of(target.id)], prefix, index);
        break;
      case HostParamKind::GlobalRow:
        expect_row_matches(row, param_def(target.id), param_def(target.id).default_value, "", index);
        break;
      case HostParamKind::Arp: {
        const ParamDef& def = ARP_PARAM_DEFS[target.arp_index];
        expect_row_matches(row, def, def.default_value, prefix, index);
        break;
      }
      case HostParamKind::SlotField: {
        SCOPED_TRACE("row " + std::to_string(index) + " " + row.name);
        EXPECT_EQ(row.kind, target.field == SlotField::On ? ParamKind::toggle : ParamKind::stepped);
        switch (target.field) {
          case SlotField::Source:
          case SlotField::ScaleBy:
            expect_labels(row, MOD_SOURCE_NAMES);
            break;
          case SlotField::Dest:
            expect_labels(row, MOD_DEST_NAMES);
            break;
          case SlotField::Curve:
          case SlotField::ScaleCurve:
            expect_labels(row, MOD_CURVE_NAMES);
            break;
          case SlotField::On:
            break;
        }
        apply_slot_field(slots_from_rows[target.layer][target.slot], target.field, row.default_value);
        break;
      }
      case HostParamKind::Switch:
        EXPECT_NE(row.kind, ParamKind::continuous) << index;
        break;
      case HostParamKind::None:
        ADD_FAILURE() << "row " << index << " has no place in the engine";
        break;
    }
  }
  for (std::size_t layer = 0; layer < 2; ++layer) {
    for (std::size_t slot = 0; slot < MATRIX_SLOTS; ++slot) {
      Slot expected = patch.slots[slot];
      expected.depth = slots_from_rows[layer][slot].depth;  // the depth is a layer row, checked above
      EXPECT_EQ(slots_from_rows[layer][slot], expected) << "layer " << layer << " slot " << slot;
    }
  }
}

}  // namespace
}  // namespace korvo
