/*
 * Draws the static artwork of the mixer and effects page: the face, then section plates in an
 * upper row (MIXER, SPLIT, DYNAMICS, MASTER) and a lower row (PHASER, CHORUS, DELAY, REVERB).
 * Every scale, legend and meter well is placed from a control's rectangle, fetched by id through
 * control(). Moving a control in the control table therefore moves its markings with it. The small
 * helpers hold the shared rules: plate takes edges rather than a size, named_fader and named_knob
 * always draw 11-step scales, and switched_title puts a title beside its section's on switch.
 * draw_mixer_page is the only entry point.
 */
#include <array>
#include <string>

#include "product/artwork/page_kit.h"
#include "product/artwork/pages.h"
#include "product/params/param_table.h"

namespace korvo::artwork {

namespace {

// Top and bottom edges of the two plate rows; the 4-unit gap between ROW_A_END and ROW_B leaves
// the face showing between the rows.
constexpr float ROW_A = 90.0f, ROW_A_END = 332.0f;
constexpr float ROW_B = 336.0f, ROW_B_END = 574.0f;
// Titles of the upper row share the baseline of its on switches.
constexpr float TITLE_A = 105.8f;
// Every name under a control of the upper row sits on one line.
constexpr float LEGEND_A = 303.0f;

// Converts edge coordinates into the x, y, w, h rectangle draw_plate takes; e.g. plate(c, 12, 268,
// 90, 332) gives {12, 90, 256, 242}.
void plate(Canvas& c, float x0, float x1, float y0, float y1) { draw_plate(c, {x0, y0, x1 - x0, y1 - y0}); }

// A section whose title follows its on switch.
void switched_title(Canvas& c, std::string_view on, std::string_view title, float rule_end) {
  const Control& sw = control(on);
  // The title starts 6 units right of the switch. Its baseline is 3.8 units below the switch's
  // vertical centre.
  draw_title(c, title, sw.rect.x + sw.rect.w + 6.0f, sw.rect.y + sw.rect.h / 2.0f + 3.8f, rule_end);
}

void named_fader(Canvas& c, std::string_view id, std::string_view name, bool above) {
  const Control& f = control(id);
  draw_fader_scale(c, f, 11);
  // Lower-row faders carry their name above them at the fixed baseline 392; upper-row faders use
  // the shared LEGEND_A line below.
  if (above) {
    draw_legend(c, name, f.rect.x + f.rect.w / 2.0f, 392.0f);
  } else {
    draw_legend(c, name, f.rect.x + f.rect.w / 2.0f, LEGEND_A);
  }
}

void named_knob(Canvas& c, std::string_view id, std::string_view name, float baseline) {
  const Control& k = control(id);
  draw_knob_scale(c, k, 11);
  draw_legend(c, name, k.rect.x + k.rect.w / 2.0f, baseline);
}

void mixer(Canvas& c) {
  plate(c, 12, 268, ROW_A, ROW_A_END);
  draw_title(c, "MIXER", 21.0f, TITLE_A, 259.0f);
  for (int layer = 1; layer <= 2; ++layer) {
    // Builds the id suffix _l1 or _l2, so both layers' controls are found under the same base
    // names.
    const std::string l = "_l" + std::to_string(layer);
    const Control& meter = control("mixer" + l);
    draw_meter_well(c, meter);
    // The layer's name is centred 50 units right of its meter's left edge.
    const float centre = meter.rect.x + 50.0f;
    draw_legend(c, layer == 1 ? "Layer 1" : "Layer 2", centre, 132.0f);
    named_fader(c, "mixer_level" + l, "Level", false);
    named_knob(c, "mixer_pan" + l, "Pan", 228.0f);
    named_knob(c, "mixer_detune" + l, "Detune", 294.0f);
    draw_control_label(c, control("layer_mute" + l), "Mute", Side::right);
  }
}

void split(Canvas& c) {
  plate(c, 272, 343, ROW_A, ROW_A_END);
  draw_title(c, "SPLIT", 281.0f, TITLE_A, 334.0f);
  const Control& point = control("split_point");
  // The split note's scale: every C from C-1, each at the height its note lands.
  const auto notes = param_labels(379);
  const float ch = Canvas::cap_height(type::LEGEND);
  // hair is one device pixel in design units. Each tick is snapped and moved half a hair, so the
  // hairline fills one pixel row.
  const float hair = 1.0f / c.scale();
  // Visits every 12th label and maps label n to value n/(size-1), the same mapping a stepped fader
  // uses. Every 24th label gets a longer, strong tick and a legend: n = 0, 24 and 48 are named,
  // while 12 and 36 get a bare tick.
  for (std::size_t n = 0; n < notes.size(); n += 12) {
    const float y = fader_value_y(point, static_cast<float>(n) / static_cast<float>(notes.size() - 1));
    const float ty = c.snap(y) + hair / 2.0f;
    const bool labelled = n % 24 == 0;
    c.line(point.rect.x + point.rect.w + 0.5f, ty, point.rect.x + point.rect.w + (labelled ? 3.5f : 2.0f), ty,
           labelled ? palette::MARK_STRONG : palette::MARK, hair);
    // The baseline is the tick's height plus half the cap height, which centres the text on the
    // tick.
    if (labelled) draw_legend(c, notes[n], point.rect.x + point.rect.w + 5.0f, y + ch / 2.0f, Align::left);
  }
  // A 2-step scale marks only the fader's two ends, next to the note ticks.
  draw_fader_scale(c, point, 2);
  draw_control_label(c, control("split"), "Split", Side::right);
}

void dynamics(Canvas& c) {
  plate(c, 347, 772, ROW_A, ROW_A_END);
  switched_title(c, "dynamics_on", "DYNAMICS", 763.0f);
  draw_meter_well(c, control("dyn_in"));
  draw_legend(c, "In", control("dyn_in").rect.x + 9.0f, LEGEND_A);
  named_knob(c, "dynamics_threshold", "Threshold", 228.0f);
  named_knob(c, "dynamics_ratio", "Ratio", 228.0f);
  named_knob(c, "dynamics_attack", "Attack", 228.0f);
  named_knob(c, "dynamics_release", "Release", LEGEND_A);
  named_knob(c, "dynamics_makeup", "Makeup", LEGEND_A);
  named_knob(c, "dynamics_drive", "Drive", LEGEND_A);
  named_fader(c, "dynamics_mix", "Mix", false);
  draw_meter_well(c, control("dyn_gr"));
  draw_legend(c, "GR", control("dyn_gr").rect.x + 6.0f, LEGEND_A);
  draw_meter_well(c, control("dyn_out"));
  draw_legend(c, "Out", control("dyn_out").rect.x + 9.0f, LEGEND_A);
}

void master(Canvas& c) {
  plate(c, 776, 1048, ROW_A, ROW_A_END);
  draw_title(c, "MASTER", 785.0f, TITLE_A, 1039.0f);
  named_fader(c, "master_tune", "Tune", false);
  named_fader(c, "master_volume", "Volume", false);
  named_fader(c, "master_drift", "Drift", false);
  // The two quality radios are named from the parameter's own labels rather than from literals.
  const auto quality = param_labels(155);
  draw_control_label(c, control("quality_0"), quality[0], Side::right);
  draw_control_label(c, control("quality_1"), quality[1], Side::right);
  draw_control_label(c, control("limiter_on"), "Limiter", Side::right);
  draw_meter_well(c, control("master"));
  draw_legend(c, "Out", control("master").rect.x + 9.0f, LEGEND_A);
}

void effects(Canvas& c) {
  plate(c, 12, 340, ROW_B, ROW_B_END);
  switched_title(c, "phaser_on", "PHASER", 331.0f);
  // Lower-row faders pass true, which puts their names on the common line above.
  named_fader(c, "phaser_rate", "Rate", true);
  named_fader(c, "phaser_depth", "Depth", true);
  named_fader(c, "phaser_fb", "Feedback", true);
  named_fader(c, "phaser_stereo", "Stereo", true);
  named_fader(c, "phaser_mix", "Mix", true);

  plate(c, 344, 556, ROW_B, ROW_B_END);
  switched_title(c, "chorus_on", "CHORUS", 547.0f);
  named_fader(c, "chorus_rate", "Rate", true);
  named_fader(c, "chorus_depth", "Depth", true);
  named_fader(c, "chorus_mix", "Mix", true);

  plate(c, 560, 780, ROW_B, ROW_B_END);
  switched_title(c, "delay_on", "DELAY", 771.0f);
  named_fader(c, "delay_time", "Time", true);
  named_fader(c, "delay_feedback", "Feedback", true);
  named_fader(c, "delay_mix", "Mix", true);
  draw_control_label(c, control("delay_sync"), "Sync", Side::right);
  draw_control_label(c, control("delay_pingpong"), "Ping-Pong", Side::right);

  plate(c, 784, 1048, ROW_B, ROW_B_END);
  switched_title(c, "reverb_on", "REVERB", 1039.0f);
  named_fader(c, "reverb_size", "Size", true);
  named_fader(c, "reverb_decay", "Decay", true);
  named_fader(c, "reverb_damp", "Damp", true);
  named_fader(c, "reverb_mix", "Mix", true);
}

}  // namespace

void draw_mixer_page(Canvas& c) {
  // The face is drawn first so every plate and mark lands on top of it.
  draw_face(c, FACEPLATE_WIDTH, FACEPLATE_HEIGHT);
  mixer(c);
  split(c);
  dynamics(c);
  master(c);
  effects(c);
}

}  // namespace korvo::artwork
