#include "product/artwork/page_kit.h"
#include "product/artwork/pages.h"

namespace korvo::artwork {

void draw_backdrop(Canvas& c) {
  draw_face(c, FACEPLATE_WIDTH, FACEPLATE_HEIGHT);
  // The name plate: the product's name large, the maker and the kind of instrument small.
  c.text("korvo", 20.0f, 33.0f, 22.0f, palette::TEXT, Align::left, 0.4f);
  const float after = 20.0f + c.text_width("korvo", 22.0f, 0.4f) + 1.5f;
  c.text("-7b", after, 33.0f, 22.0f, palette::ACCENT, Align::left, 0.4f);
  c.text("TWO-LAYER POLYPHONIC SYNTHESIZER", 1040.0f, 27.0f, 9.0f, palette::LEGEND, Align::right, 1.2f);
  c.text("TARVIK LABS", 1040.0f, 40.0f, 9.0f, rgb(237, 237, 237, 0.4f), Align::right, 1.2f);

  // The header strip the preset field, actions and tabs sit in.
  const Rect strip{10.0f, 46.0f, 1040.0f, 30.0f};
  c.fill(rounded_rect(strip, 4.0f), rgb(0, 0, 0, 0.22f));
  c.inner_shadow(rounded_rect(strip, 4.0f), rgb(0, 0, 0, 0.6f), 1.5f, 0.0f, 1.0f);
  c.stroke(rounded_rect({strip.x - 0.3f, strip.y - 0.3f, strip.w + 0.6f, strip.h + 0.6f}, 4.2f),
           rgb(255, 255, 255, 0.06f), 0.6f);

  draw_action_face(c, control("browse"), "Browse");
  draw_action_face(c, control("save"), "Save");
  draw_action_face(c, control("save_as"), "Save As");
  draw_action_face(c, control("copy_layer"), "Copy Layer");
  draw_action_face(c, control("reset_layer"), "Reset Layer");
  // Between the layer actions and the tabs: a divider.
  const float hair = 1.0f / c.scale();
  const float x = c.snap(637.0f) + hair / 2.0f;
  c.line(x, 53.0f, x, 69.0f, palette::DIVIDER, hair);
  draw_control_label(c, control("layer2_on"), "Layer 2", Side::right);
}

}  // namespace korvo::artwork
