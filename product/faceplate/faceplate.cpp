#include "product/faceplate/faceplate.h"

#include <array>
#include <vector>

#include "product/artwork/embedded.h"
#include "product/faceplate/control_table.h"
#include "support/fatal.h"

namespace korvo {
namespace {

using Skins = std::array<mosswork::Skin, std::size(faceplate_skin_names)>;

const Skins& skins() {
  static const Skins all = [] {
    Skins made;
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = artwork::embedded_skin(faceplate_skin_names[i]);
    return made;
  }();
  return all;
}

const mosswork::Skin* skin_named(std::string_view name) {
  if (name.empty()) return nullptr;
  for (std::size_t i = 0; i < std::size(faceplate_skin_names); ++i) {
    if (faceplate_skin_names[i] == name) return &skins()[i];
  }
  mosswork::fatal("korvo-7b's faceplate has no skin " + std::string(name));
}

}  // namespace

mosswork::Faceplate product_faceplate() {
  mosswork::Faceplate plate;
  plate.design_width = faceplate_width;
  plate.design_height = faceplate_height;
  plate.backdrop = artwork::embedded_frame("backdrop", 0);
  std::vector<mosswork::SkinFrame> pages;
  for (std::uint32_t p = 0; p < faceplate_page_count; ++p) pages.push_back(artwork::embedded_frame("main", p));
  plate.page_groups.push_back({"main", std::move(pages), page_region});
  const auto rows = control_table();
  plate.controls.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ControlRow& row = rows[i];
    mosswork::Control c;
    c.rect = row.rect;
    c.identifier = row.identifier;
    c.skin = skin_named(row.skin);
    c.kind = {row.kind, row.position, row.group};
    c.id = static_cast<mosswork::ControlId>(i);
    if (row.page >= 0) c.placement = mosswork::Placement{0, static_cast<std::uint16_t>(row.page)};
    plate.controls.push_back(std::move(c));
  }
  return plate;
}

}  // namespace korvo
