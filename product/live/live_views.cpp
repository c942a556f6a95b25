/*
 * Registers the product's live views with the editor state. It sets one meter style, binds each
 * meter control to its signal and installs widget factories for the gain-reduction bar and the two
 * layer scopes. The ControlIds are fixed indexes into the control table and must follow its row
 * order: 10 and 99 are the layer scopes, 11 and 100 the layer meters, 189 to 194 the mixer page's
 * meters.
 */
#include "product/live/live_views.h"

#include <string>

#include "product/live/gain_reduction_meter.h"
#include "product/live/scope_view.h"
#include "support/fatal.h"

namespace korvo {
namespace {

using mosswork::MeterSource;
using mosswork::raster::Color;

// One style is shared by every bound meter; its range runs from -60 dB to 0 dB.
mosswork::MeterStyle product_meter_style() {
  mosswork::MeterStyle style;
  style.background = Color::from_rgba8(20, 18, 19, 255);
  style.hold_ms = 1000.0;
  style.floor_db = -60.0f;
  style.top_db = 0.0f;
  style.gap = 0.8f;
  style.stops = {mosswork::MeterStop{-30.0f, Color::from_rgba8(53, 80, 126, 255)},
                 mosswork::MeterStop{-6.0f, Color::from_rgba8(108, 177, 255, 255)},
                 mosswork::MeterStop{-0.1f, Color::from_rgba8(226, 74, 58, 255)}};
  style.dim = 0.18f;
  style.fall_db_per_s = 20.0f;
  style.peak_fall_db_per_s = 40.0f;
  style.segments = 30;
  return style;
}

// Pairs a meter control with the signal it shows.
struct MeterBinding {
  mosswork::ControlId control;
  MeterSource source;
};

// Peak pairs: 0 layer 1, 1 layer 2, 2 into the dynamics unit, 3 out of it.
const MeterBinding meter_bindings[] = {
    {11, MeterSource::pair(0)},  {100, MeterSource::pair(1)}, {189, MeterSource::pair(0)},  {190, MeterSource::pair(1)},
    {191, MeterSource::pair(2)}, {193, MeterSource::pair(3)}, {194, MeterSource::output()},
};

// The mixer page's dyn_gr meter.
constexpr mosswork::ControlId gain_reduction_control = 192;
constexpr mosswork::ControlId scope_controls[] = {10, 99};

}  // namespace

void register_live_views(mosswork::EditorState& state) {
  state.live().meter_style = product_meter_style();
  for (const MeterBinding& binding : meter_bindings) {
    // A false result means the control is not a meter, for example after a table change shifts the
    // ids; it is reported through fatal.
    if (!state.bind_meter(binding.control, binding.source))
      mosswork::fatal("control ControlId(" + std::to_string(binding.control) + ") is not a meter");
  }
  state.set_widget(gain_reduction_control, new_gr_meter);
  for (const mosswork::ControlId scope : scope_controls) state.set_widget(scope, new_scope_view);
}

}  // namespace korvo
