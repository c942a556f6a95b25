/*
 * Turns a parsed description into a ProbeFaceplate. It copies the design size, draws one picture
 * per page of each page group, then draws the backdrop, then adds one Control per control line
 * with its page placement and skin resolved. The backdrop labels controls that have no page, and
 * each page picture labels the controls placed on that page. Skins are made once per name and kept
 * in the ProbeFaceplate's map, and all PNG bytes go into its pngs deque. Page groups are built
 * before the controls because placement looks groups up by name.
 */
#include "probe_faceplate.h"

#include "mosswork-core/compositor.h"
#include "probe_art.h"
#include "raster/draw.h"

namespace mosswork::probe {

namespace {

using raster::Color;

const Color LABEL_COLOUR = Color::from_rgba8(196, 196, 204, 255);

// Labels only controls whose page equals `page`: std::nullopt picks the unpaged ones, and a
// (group, page) pair picks those on that page. Each label is centred under its control, 11 units
// below the bottom edge.
void draw_control_labels(raster::PixmapMut p, const raster::Transform& t, const Description& d,
                         const std::optional<std::pair<std::string, std::uint16_t>>& page) {
  for (const ControlLine& c : d.controls) {
    if (c.page != page) continue;
    draw_label(p, t, c.name, c.rect.x + c.rect.width / 2, c.rect.y + c.rect.height + 11.0f, 9.0f, LABEL_COLOUR);
  }
}

}  // namespace

std::expected<std::unique_ptr<ProbeFaceplate>, std::string> build_faceplate(const Description& d) {
  auto probe = std::make_unique<ProbeFaceplate>();
  probe->description = d;
  Faceplate& f = probe->faceplate;
  f.design_width = d.width;
  f.design_height = d.height;

  for (const GroupLine& g : d.groups) {
    PageGroup group;
    group.name = g.name;
    group.region = g.region;
    for (std::uint16_t p = 0; p < g.pages; ++p) {
      // The page index p is captured by value, so each page picture keeps its own number and tint.
      group.pages.push_back(draw_frame(d.width, d.height, [&d, &g, p](raster::PixmapMut px, const raster::Transform& t) {
        // The tint shifts the fill per page: page 0 gives (40, 40, 48), page 2 gives (56, 40, 40).
        const int tint = 8 * p;
        // Shrinks the region by one unit on every side, so the panel's outline is drawn inside the
        // group's region.
        const DesignRect inset{g.region.x + 1, g.region.y + 1, g.region.width - 2, g.region.height - 2};
        draw_panel(px, t, inset, Color::from_rgba8(static_cast<std::uint8_t>(40 + tint), 40, static_cast<std::uint8_t>(48 - p * 4), 255),
                   Color::from_rgba8(90, 90, 100, 255));
        // Page numbers are shown counting from 1, at 70 units left of the region's right edge.
        draw_label(px, t, g.name + " page " + std::to_string(p + 1), g.region.x + g.region.width - 70.0f,
                   g.region.y + 20.0f, 11.0f, Color::from_rgba8(150, 150, 160, 255));
        draw_control_labels(px, t, d, std::pair{g.name, p});
      }, probe->pngs));
    }
    f.page_groups.push_back(std::move(group));
  }

  // The backdrop is a dark fill with a 16-unit band across the top carrying a centred title, plus
  // the labels of controls that sit on no page.
  f.backdrop = draw_frame(d.width, d.height, [&d](raster::PixmapMut px, const raster::Transform& t) {
    px.fill(Color::from_rgba8(30, 30, 34, 255));
    raster::fill_rect(px, {0, 0, d.width, 16}, raster::Paint::solid(Color::from_rgba8(44, 44, 50, 255)), t);
    draw_label(px, t, "gui-probe test faceplate", d.width / 2, 12.0f, 10.0f, Color::from_rgba8(150, 150, 160, 255));
    draw_control_labels(px, t, d, std::nullopt);
  }, probe->pngs);

  for (const ControlLine& c : d.controls) {
    Control control;
    control.rect = c.rect;
    control.identifier = c.name;
    control.kind = ControlKind{c.kind, c.position, c.group};
    // The id is the index this control gets in f.controls, because it is pushed at the end of this
    // iteration; ProbeView::find depends on id and index being equal.
    control.id = static_cast<ControlId>(f.controls.size());
    if (c.page) {
      const auto group = find_page_group(f, c.page->first);
      if (!group) return std::unexpected("control " + c.name + ": no page group " + c.page->first);
      // Pages are zero-based, so a group declared with pages 3 accepts pages 0 to 2.
      if (c.page->second >= f.page_groups[*group].pages.size())
        return std::unexpected("control " + c.name + ": page group " + c.page->first + " has no page " + std::to_string(c.page->second));
      control.placement = Placement{*group, c.page->second};
    }
    if (!c.skin.empty()) {
      // Skins are cached by name. The first control that names a skin sets its size, and later
      // controls with the same name reuse that skin whatever their own rect.
      auto found = probe->skins.find(c.skin);
      if (found == probe->skins.end()) {
        Skin skin = make_skin(c.skin, c.rect.width, c.rect.height, probe->pngs);
        // make_skin returning no frames is taken to mean the name is not one of the probe's skins.
        if (skin.frames.empty()) return std::unexpected("control " + c.name + ": no skin " + c.skin);
        found = probe->skins.emplace(c.skin, std::move(skin)).first;
      }
      // std::map nodes do not move when later skins are inserted, so this pointer stays valid for
      // as long as the ProbeFaceplate lives.
      control.skin = &found->second;
    }
    f.controls.push_back(std::move(control));
  }
  return probe;
}

// A 1060 by 586 faceplate with one three-page group named osc. Three tabs select its pages, and
// the controls tagged page osc 0 to 2 sit on those pages, some skinned and some inactive.
std::string_view every_widget_description() {
  return R"(# Every widget kind, vector-drawn and skinned, on a faceplate of the product's size.
faceplate 1060 586
group osc 20 282 1020 284 pages 3

knob k_zero 30 30 48 48 value 0
knob k_bipolar 100 30 48 48 value 0.25 origin 0.5
knob k_full 170 30 48 48 value 1
knob k_skin 240 30 48 48 value 0.3 skin knob9
knob k_skin_dim 310 30 48 48 value 0.7 skin knob9 inactive
knob k_dim 380 30 48 48 value 0.6 inactive
fader f_vector 450 30 24 120 value 0.6
fader f_skin 505 30 24 120 value 0.4 skin fader4
fader f_skin_off 560 30 24 120 value 0.4 skin fader4 inactive
selector s_vector 615 30 24 120 value 0.5 steps 5
selector s_skin 670 30 24 120 value 1 steps 3 skin fader4
meter m_out 725 30 22 120
meter m_in 762 30 22 120
scope sc_main 805 30 225 120

toggle t_two 30 180 32 32 value 1 steps 2
toggle t_three 86 180 32 32 value 0.5 steps 3
button b_on 142 180 32 32 value 1
button b_off 198 180 32 32
button b_skin 254 180 32 32 value 1 skin switch2
button b_dim 310 180 32 32 value 1 inactive
radio r_saw 370 182 28 28 group mode position 0 value 1
radio r_sqr 410 182 28 28 group mode position 1
radio r_tri 450 182 28 28 group mode position 2
dropdown d_wave 505 186 150 24 value 0.25
preset p_name 675 186 220 24
action a_save 915 186 60 24
canvas c_free 990 180 40 36

tab tab_one 30 240 90 24 group osc position 0 value 1
tab tab_two 130 240 90 24 group osc position 1
tab tab_three 230 240 90 24 group osc position 2 skin tab4
knob p1_pitch 60 320 56 56 value 0.4 page osc 0
knob p1_fine 150 320 56 56 value 0.5 origin 0.5 page osc 0
fader p1_level 250 310 24 120 value 0.8 page osc 0
knob p2_cut 60 320 56 56 value 0.8 skin knob9 page osc 1
selector p2_mode 160 310 24 120 value 0.5 steps 3 page osc 1
button p3_sync 60 330 40 40 value 1 page osc 2
toggle p3_on 130 330 40 40 value 0 page osc 2
)";
}

}  // namespace mosswork::probe
