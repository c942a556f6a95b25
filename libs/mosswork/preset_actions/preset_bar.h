#pragma once

// The faceplate's preset control: the current preset's name with an asterisk once the
// sound was changed, an arrow at each end, and while the editor has a status message,
// that message instead (the bar is the editor's status line). It only draws; the
// control's binding handles the pointer.

#include <optional>
#include <string>

#include "mosswork-text/text.h"
#include "mosswork/editor/live_widgets.h"
#include "mosswork/editor_state.h"

namespace mosswork {

class PresetBar final : public LiveWidget {
 public:
  explicit PresetBar(TextEngine text) : text_(std::move(text)) {}

  // Copies the name, status and modified flag when any of them changed; true then.
  bool sync(const EditorState& state) override;
  void paint(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform) override;
  void paint_in_state(raster::PixmapMut target, const DesignRect& rect, const raster::Transform& transform,
                      const DisplayState& display) override;

  // What the bar reads: the status, else the name, else "Init"; and whether the asterisk shows.
  std::string shown_text() const;
  bool shows_asterisk() const { return !status_ && modified_; }

 private:
  std::optional<std::string> name_;
  std::optional<std::string> status_;
  bool modified_ = false;
  Theme theme_;
  TextEngine text_;
};

}  // namespace mosswork
