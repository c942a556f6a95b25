#pragma once

// A plain editor view that stands in for the editor until the editor framework
// draws the faceplate: a few vertical sliders bound to parameters over a flat
// backdrop. Dragging a slider edits its parameter through the model (one gesture
// per drag); values the host changes show on the next tick.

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

// Backdrop, slider track and slider fill colours (opaque RGB).
inline constexpr std::uint8_t stand_in_backdrop[3] = {32, 32, 36};
inline constexpr std::uint8_t stand_in_track[3] = {70, 70, 78};
inline constexpr std::uint8_t stand_in_fill[3] = {255, 154, 46};

std::expected<std::unique_ptr<HostedView>, std::string> make_stand_in_view(SharedCell<EditorState> editor,
                                                                           const ViewContext& context);

}  // namespace mosswork
