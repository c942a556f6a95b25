#pragma once

// An editor window's view over a shared editor state: the window layer drives it as
// any HostedView, and every call borrows the state for its duration (a call made
// while the state is in use further up the stack changes nothing). It holds the
// window's services it offered the editor: they last exactly as long as the view.

#include <expected>
#include <memory>
#include <string>

#include "mosswork-host-native/hosted_view.h"
#include "mosswork/editor/editor_view.h"
#include "support/cell.h"

namespace mosswork {

class HostedEditor final : public HostedView {
 public:
  HostedEditor(SharedCell<EditorState> editor, std::unique_ptr<EditorView> view,
               std::shared_ptr<const WindowServices> services);
  ~HostedEditor() override;
  bool set_scale(float device_scale) override;
  std::pair<std::uint32_t, std::uint32_t> frame_size() const override;
  bool has_damage() const override;
  std::vector<PixelRect> paint(raster::PixmapMut frame) override;
  void tick(double now_ms) override;
  void on_input(const InputEvent& input, double time_ms) override;
  CursorKind cursor_at() const override;
  bool overlay_accepts_key() const override;
  void cancel_pointer() override;
  void set_corner_label(std::string_view text) override;
  // For probes and tests: what the view shows.
  const EditorView& view() const { return *view_; }

 private:
  SharedCell<EditorState> editor_;
  std::unique_ptr<EditorView> view_;
  std::shared_ptr<const WindowServices> services_;
};

// Builds the view and offers the editor the window's services; fails with the editor's
// build fault, the widget build's message, or when the state is busy.
std::expected<std::unique_ptr<HostedView>, std::string> open_hosted_editor(SharedCell<EditorState> editor,
                                                                           const ViewContext& context);

}  // namespace mosswork
