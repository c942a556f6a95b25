#pragma once

// The face of a dropdown control: the shared dropdown box in the Theme's colours and the
// label of the option the control shows, kept clear of the chevron.

#include <string>
#include <vector>

#include "mosswork-core/widget.h"
#include "mosswork-model/param.h"
#include "mosswork/widgets/text_handles.h"

namespace mosswork {

// The options a parameter offers: a stepped parameter's labels, a toggle's two labels
// ("Off" and "On" when it has none), none for a continuous one. Option i is plain value i.
std::vector<std::string> option_labels(const ParamSpec& spec);

class DropdownWidget final : public Widget {
 public:
  explicit DropdownWidget(std::vector<std::string> labels);
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
             const DisplayState& state) override;

  // The option shown for a display state: round(clamp(value, 0, 1) × max(steps − 1, 0)).
  static std::size_t option_index(const DisplayState& state);

 private:
  std::vector<std::string> labels_;
  TextHandles engine_;
};

}  // namespace mosswork
