#include "mosswork/editor/hosted_editor.h"

namespace mosswork {
namespace {

class HostedEditor final : public HostedView {
 public:
  HostedEditor(SharedCell<EditorState> editor, std::unique_ptr<EditorView> view)
      : editor_(std::move(editor)), view_(std::move(view)) {}

  ~HostedEditor() override {
    if (auto state = editor_->try_borrow()) view_->cancel_pointer(**state);
  }

  void set_scale(float device_scale) override { view_->set_scale(device_scale); }
  std::pair<std::uint32_t, std::uint32_t> frame_size() const override { return view_->compositor().frame_size(); }
  bool has_damage() const override { return view_->compositor().has_damage() || !view_->fresh(); }
  std::vector<PixelRect> paint(raster::PixmapMut frame) override {
    auto state = editor_->try_borrow();
    if (!state) return {};
    return view_->paint(**state, frame);
  }
  void tick(double now_ms) override {
    if (auto state = editor_->try_borrow()) view_->tick(**state, now_ms);
  }
  void on_input(const InputEvent& input, double time_ms) override {
    if (auto state = editor_->try_borrow()) view_->on_input(**state, input, time_ms);
  }
  CursorKind cursor_at() const override {
    auto state = editor_->try_borrow();
    return state ? view_->cursor_at(**state) : CursorKind::arrow;
  }
  bool overlay_accepts_key() const override { return view_->overlay_accepts_key(); }
  void cancel_pointer() override {
    if (auto state = editor_->try_borrow()) view_->cancel_pointer(**state);
  }
  void set_corner_label(std::string_view text) override { view_->set_corner_label(std::string(text)); }

 private:
  SharedCell<EditorState> editor_;
  std::unique_ptr<EditorView> view_;
};

}  // namespace

std::expected<std::unique_ptr<HostedView>, std::string> open_hosted_editor(SharedCell<EditorState> editor,
                                                                           const ViewContext&) {
  auto state = editor->try_borrow();
  if (!state) return std::unexpected(std::string("editor state is busy"));
  if (const auto& fault = (*state)->build_fault()) return std::unexpected(*fault);
  auto view = EditorView::open(**state, nullptr);
  if (!view) return std::unexpected(view.error());
  state.reset();
  return std::make_unique<HostedEditor>(std::move(editor), std::move(*view));
}

}  // namespace mosswork
