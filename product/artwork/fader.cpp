#include "product/artwork/frames.h"

namespace korvo::artwork {

void draw_fader_track(Canvas& c, float width, float height, float cap, bool lit) {
  const float sw = fader_slot_width(width);
  const Rect slot{(width - sw) / 2.0f, cap / 2.0f - sw / 2.0f, sw, height - cap + sw};
  const Path path = rounded_rect(slot, sw / 2.0f);
  if (lit) {
    c.drop_shadow(path, rgb(31, 156, 255, 0.3f), 1.2f, 0.0f, 0.0f);
    c.fill(path, palette::ACCENT);
    const Rect core{slot.x + sw * 0.3f, slot.y + 1.0f, sw * 0.4f, slot.h - 2.0f};
    c.fill(rounded_rect(core, core.w / 2.0f), rgb(140, 205, 255, 0.55f));
    return;
  }
  c.fill(path, palette::SLOT);
  c.inner_shadow(path, rgb(0, 0, 0, 0.9f), 0.8f, 0.0f, 0.8f);
  // A faint lower lip where the plate meets the slot.
  const Rect lip{slot.x, slot.y + 0.6f, slot.w, slot.h};
  c.stroke(rounded_rect(lip, sw / 2.0f), rgb(255, 255, 255, 0.05f), 0.5f);
}

void draw_fader_cap(Canvas& c, float width, float height, bool dimmed) {
  const Rect body{0.5f, 0.5f, width - 1.0f, height - 1.0f};
  const Path path = rounded_rect(body, 2.0f);
  c.fill_vertical(path, body.y, body.y + body.h, dimmed ? palette::CAP_DIM_TOP : palette::CAP_TOP,
                  dimmed ? palette::CAP_DIM_BOTTOM : palette::CAP_BOTTOM);
  c.stroke(path, rgb(0, 0, 0, 0.7f), 0.7f);
  // Top bevel catching the light.
  c.line(body.x + 1.5f, body.y + 0.9f, body.x + body.w - 1.5f, body.y + 0.9f,
         rgb(255, 255, 255, dimmed ? 0.06f : 0.22f), 0.7f);
  // Two grip lines either side of the centre, each a groove with a lit lower edge.
  const float mid = height / 2.0f, gap = height * 0.17f;
  for (const float y : {mid - gap, mid + gap}) {
    c.line(width * 0.2f, y - 0.35f, width * 0.8f, y - 0.35f, rgb(0, 0, 0, dimmed ? 0.3f : 0.55f), 0.7f);
    c.line(width * 0.2f, y + 0.45f, width * 0.8f, y + 0.45f, rgb(255, 255, 255, dimmed ? 0.05f : 0.14f), 0.6f);
  }
  // The centre line is the value mark: bright on an active fader.
  c.line(width * 0.08f, mid, width * 0.92f, mid, dimmed ? rgb(150, 150, 156, 0.5f) : palette::POINTER, 1.0f);
}

}  // namespace korvo::artwork
