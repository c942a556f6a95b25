#pragma once

// An editor view that stands in for the editor until the editor framework draws
// the faceplate: the GUI runtime's compositor with its default fader widgets bound
// to a few parameters over the plain backdrop, and the corner label. Dragging a
// fader edits its parameter through the model (one gesture per drag); values the
// host changes show on the next tick.

#include <expected>
#include <memory>
#include <string>

#include "mosswork-host-native/hosted_view.h"
#include "mosswork/editor_state.h"
#include "support/cell.h"

namespace mosswork {

struct StandInSlider {
  DesignRect rect;
  std::uint32_t param = 0;
};

// The sliders the stand-in shows (design units) and the parameters they drive.
inline constexpr StandInSlider stand_in_sliders[] = {
    {{60.0f, 120.0f, 40.0f, 300.0f}, 4},
    {{140.0f, 120.0f, 40.0f, 300.0f}, 19},
    {{220.0f, 120.0f, 40.0f, 300.0f}, 150},
};

std::expected<std::unique_ptr<HostedView>, std::string> make_stand_in_view(SharedCell<EditorState> editor,
                                                                           const ViewContext& context);

}  // namespace mosswork
