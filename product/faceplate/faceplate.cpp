/*
 * Assembles the editor's Faceplate from the control table. It sets the design size, the backdrop
 * and the three page frames of "main", and adds one Control per table row with its skin resolved
 * by name. Skins load from the embedded artwork once, in FACEPLATE_SKIN_NAMES order, and every
 * control's skin pointer points into that one static array.
 */
#include "product/faceplate/faceplate.h"

#include <array>
#include <vector>

#include "product/artwork/embedded.h"
#include "product/faceplate/control_table.h"
#include "support/fatal.h"

namespace korvo {
namespace {

using Skins = std::array<mosswork::Skin, std::size(FACEPLATE_SKIN_NAMES)>;

const Skins& skins() {
  static const Skins all = [] {
    Skins made;
    // Array slot i holds the skin of name i, which lets skin_named() map a name's index straight
    // to its skin.
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = artwork::embedded_skin(FACEPLATE_SKIN_NAMES[i]);
    return made;
  }();
  return all;
}

const mosswork::Skin* skin_named(std::string_view name) {
  // Rows with an empty skin, such as the meters and scopes, get a null skin.
  if (name.empty()) return nullptr;
  for (std::size_t i = 0; i < std::size(FACEPLATE_SKIN_NAMES); ++i) {
    // The returned pointer refers to the static array, so it outlives every Faceplate copy.
    if (FACEPLATE_SKIN_NAMES[i] == name) return &skins()[i];
  }
  mosswork::fatal("korvo-7b's faceplate has no skin " + std::string(name));
}

}  // namespace

mosswork::Faceplate product_faceplate() {
  mosswork::Faceplate plate;
  plate.design_width = FACEPLATE_WIDTH;
  plate.design_height = FACEPLATE_HEIGHT;
  plate.backdrop = artwork::embedded_frame("backdrop", 0);
  std::vector<mosswork::SkinFrame> pages;
  for (std::uint32_t p = 0; p < FACEPLATE_PAGE_COUNT; ++p) pages.push_back(artwork::embedded_frame("main", p));
  plate.page_groups.push_back({"main", std::move(pages), PAGE_REGION});
  const auto rows = control_table();
  plate.controls.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ControlRow& row = rows[i];
    mosswork::Control c;
    c.rect = row.rect;
    c.identifier = row.identifier;
    c.skin = skin_named(row.skin);
    c.kind = {row.kind, row.position, row.group};
    // The table's row index is the control's id.
    c.id = static_cast<mosswork::ControlId>(i);
    // Header rows (page -1) get no placement, so they show on every page. The rest go in page
    // group 0, "main", the only group pushed, at their page.
    if (row.page >= 0) c.placement = mosswork::Placement{0, static_cast<std::uint16_t>(row.page)};
    plate.controls.push_back(std::move(c));
  }
  return plate;
}

}  // namespace korvo
