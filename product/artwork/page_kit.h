#pragma once

// The parts every page is built from: the face, section plates with titles, scales and
// legends placed from the controls' rectangles, action buttons, the scope screen and meter wells.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "product/artwork/canvas.h"
#include "product/artwork/controls.h"

namespace korvo::artwork {

// The dark face with its faint vertical gradient, over the whole canvas.
void draw_face(Canvas& c, float width, float height);

// A raised section plate, and a section title (capitals) with a hairline rule up to `rule_end`.
void draw_plate(Canvas& c, Rect r);
void draw_title(Canvas& c, std::string_view title, float x, float baseline, float rule_end);

// A legend line (9 px) in the legend colour.
void draw_legend(Canvas& c, std::string_view s, float x, float baseline, Align align = Align::centre);

// The value a fader's cap centre shows at height v (0 bottom, 1 top), in design units.
float fader_value_y(const Control& fader, float v);
// The angle of a knob at value v (0 to 1), degrees clockwise from straight up.
inline float knob_angle(float v) { return (v - 0.5f) * 270.0f; }

// Ticks either side of a fader's slot: `steps` evenly spaced positions, ends and middle longer.
void draw_fader_scale(Canvas& c, const Control& fader, int steps);
// Value legends beside a stepped fader, each at the height its value lands; labels[i] at i/(n-1).
// `every` draws every n-th label (the rest get ticks only).
void draw_fader_values(Canvas& c, const Control& fader, std::span<const std::string> labels, int every,
                       bool left_side);

// Ticks around a knob on the plate: `steps` positions over the 270-degree sweep.
void draw_knob_scale(Canvas& c, const Control& knob, int steps);
// Value legends around a stepped knob, each at the angle its value lands.
void draw_knob_values(Canvas& c, const Control& knob, std::span<const std::string> labels);
// Wave pictures around a wave knob, each at the angle its value lands.
enum class Wave { sine, triangle, saw_up, saw_down, pulse, square, sample_hold };
void draw_knob_waves(Canvas& c, const Control& knob, std::span<const Wave> waves);

// A key's or a rocker's legend beside it.
enum class Side { right, left, above, below };
void draw_control_label(Canvas& c, const Control& ctrl, std::string_view s, Side side);

// A header or page action: a flat rounded button with a centred label.
void draw_action_face(Canvas& c, const Control& action, std::string_view label);

// A recessed screen with a fine grid behind a scope control; a well behind a meter.
void draw_scope_screen(Canvas& c, const Control& scope);
void draw_meter_well(Canvas& c, const Control& meter);

// The labels of a stepped parameter, by host index.
std::vector<std::string> param_labels(std::uint32_t host_index);

}  // namespace korvo::artwork
