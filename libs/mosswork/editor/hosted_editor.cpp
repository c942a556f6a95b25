#include "mosswork/editor/hosted_editor.h"

#include "mosswork-host-native/preset_dialogs.h"
#include "mosswork/editor/window_services.h"

namespace mosswork {
HostedEditor::HostedEditor(SharedCell<EditorState> editor, std::unique_ptr<EditorView> view,
                           std::shared_ptr<const WindowServices> services)
    : editor_(std::move(editor)), view_(std::move(view)), services_(std::move(services)) {}

// The window's services go with it (a dialog still open then answers no one).
HostedEditor::~HostedEditor() {
  if (auto state = editor_->try_borrow()) view_->cancel_pointer(**state);
}

bool HostedEditor::set_scale(float device_scale) { return view_->set_scale(device_scale); }
std::pair<std::uint32_t, std::uint32_t> HostedEditor::frame_size() const { return view_->compositor().frame_size(); }
bool HostedEditor::has_damage() const { return view_->compositor().has_damage() || !view_->fresh(); }

std::vector<PixelRect> HostedEditor::paint(raster::PixmapMut frame) {
  auto state = editor_->try_borrow();
  if (!state) return {};
  return view_->paint(**state, frame);
}

void HostedEditor::tick(double now_ms) {
  if (auto state = editor_->try_borrow()) view_->tick(**state, now_ms);
}

void HostedEditor::on_input(const InputEvent& input, double time_ms) {
  auto state = editor_->try_borrow();
  if (!state) return;
  view_->on_input(**state, input, time_ms);
  // Find out now what the input changed: a stale view would ask for a frame, and a frame
  // with nothing damaged presents the whole window (a pointer moving over the backdrop).
  view_->refresh(**state);
}

CursorKind HostedEditor::cursor_at() const {
  auto state = editor_->try_borrow();
  return state ? view_->cursor_at(**state) : CursorKind::arrow;
}

bool HostedEditor::overlay_accepts_key() const { return view_->overlay_accepts_key(); }

void HostedEditor::cancel_pointer() {
  if (auto state = editor_->try_borrow()) view_->cancel_pointer(**state);
}

void HostedEditor::set_corner_label(std::string_view text) { view_->set_corner_label(std::string(text)); }

namespace {
// The window's clipboard, native prompt and preset file dialogs; a prompt answers once into its slot.
std::shared_ptr<const WindowServices> window_services(const ViewContext& context) {
  const std::shared_ptr<ShellWindow> window = context.window.lock();
  auto services = std::make_shared<WindowServices>();
  services->clipboard = window_clipboard(context.window);
  services->preset_io = std::make_shared<NativePresetIo>(context.window, window ? window->file_dialogs() : nullptr);
  services->prompt_host = [open = window_prompt(context.window)](std::string_view caption,
                                                                 std::string_view text) -> PromptSlot {
    PromptSlot slot = prompt::new_slot();
    std::weak_ptr<Cell<PromptSlotState>> weak = slot;
    std::shared_ptr<void> handle =
        open(caption, text, [weak](std::optional<std::string> answer) { prompt::answer(weak, std::move(answer)); });
    if (!handle) return nullptr;
    if (auto held = slot->try_borrow()) (*held)->prompt = std::move(handle);
    return slot;
  };
  return services;
}
}  // namespace

std::expected<std::unique_ptr<HostedView>, std::string> open_hosted_editor(SharedCell<EditorState> editor,
                                                                           const ViewContext& context) {
  auto state = editor->try_borrow();
  if (!state) return std::unexpected(std::string("editor state is busy"));
  if (const auto& fault = (*state)->build_fault()) return std::unexpected(*fault);
  // Offered before the view opens, so that it opens with them; they end with this view.
  std::shared_ptr<const WindowServices> services = window_services(context);
  (*state)->offer_window_services(services);
  auto view = EditorView::open(**state, nullptr);
  if (!view) return std::unexpected(view.error());
  state.reset();
  return std::make_unique<HostedEditor>(std::move(editor), std::move(*view), std::move(services));
}

}  // namespace mosswork
