/*
 * Implements EditorView by passing each VST3 view call on to the plug-in's clap.gui functions.
 * attached creates the CLAP window, parents it in the host's HWND and shows it, and removed
 * destroys it. Size calls convert between ViewRect edges and CLAP width and height. created_
 * records whether the gui exists and parent_ whether the view is attached. After detach_plugin, a
 * null plugin_ keeps every call from reaching the plug-in.
 */
#include "clap-vst3/view.h"

#include <cmath>
#include <cstring>

namespace mosswork::vst3 {

EditorView::EditorView(const clap_plugin_t* plugin, const clap_plugin_gui_t* gui) : plugin_(plugin), gui_(gui) {}

// Tears down a still-created CLAP gui, so dropping the last reference without removed still
// reaches destroy.
EditorView::~EditorView() { removed(); }

tresult EditorView::queryInterface(const TUID iid, void** obj) {
  if (obj == nullptr) return kInvalidArgument;
  void* found = nullptr;
  if (iid::FUnknown.matches(iid) || iid::IPlugView.matches(iid)) {
    // Each interface gets its own base-class pointer, and FUnknown shares the IPlugView one. A hit
    // adds a reference the caller must release, and a miss sets *obj to null.
    found = static_cast<IPlugView*>(this);
  } else if (iid::IPlugViewContentScaleSupport.matches(iid)) {
    found = static_cast<IPlugViewContentScaleSupport*>(this);
  }
  *obj = found;
  if (found == nullptr) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 EditorView::addRef() { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

uint32 EditorView::release() {
  // acq_rel makes earlier writes by other holders visible before the last release deletes the
  // object.
  const uint32 left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) delete this;
  return left;
}

tresult EditorView::isPlatformTypeSupported(FIDString type) {
  return type != nullptr && std::strcmp(type, kPlatformTypeHWND) == 0 ? kResultTrue : kResultFalse;
}

bool EditorView::open_in(void* parent) {
  if (plugin_ == nullptr) return false;
  if (!created_) {
    // created_ stops a repeat open from creating the gui twice. false asks for an embedded window,
    // not a floating one.
    if (!gui_->create(plugin_, CLAP_WINDOW_API_WIN32, false)) return false;
    created_ = true;
  }
  clap_window_t window{CLAP_WINDOW_API_WIN32, {parent}};
  if (!gui_->set_parent(plugin_, &window)) return false;
  gui_->show(plugin_);
  return true;
}

tresult EditorView::attached(void* parent, FIDString type) {
  if (isPlatformTypeSupported(type) != kResultTrue || parent == nullptr) return kResultFalse;
  if (parent_ != nullptr) return kResultFalse;  // already attached
  if (!open_in(parent)) {
    // Destroys a gui that open_in created before set_parent failed, so a failed attach leaves
    // nothing created.
    removed();
    return kResultFalse;
  }
  parent_ = parent;
  return kResultOk;
}

tresult EditorView::removed() {
  parent_ = nullptr;
  if (created_ && plugin_ != nullptr) gui_->destroy(plugin_);
  created_ = false;
  return kResultOk;
}

tresult EditorView::onWheel(float) { return kResultFalse; }
tresult EditorView::onKeyDown(char16, int16, int16) { return kResultFalse; }
tresult EditorView::onKeyUp(char16, int16, int16) { return kResultFalse; }

tresult EditorView::getSize(ViewRect* size) {
  if (size == nullptr) return kInvalidArgument;
  uint32_t width = 0, height = 0;
  if (plugin_ == nullptr || !gui_->get_size(plugin_, &width, &height)) return kResultFalse;
  *size = {0, 0, static_cast<int32>(width), static_cast<int32>(height)};
  return kResultOk;
}

tresult EditorView::onSize(ViewRect* new_size) {
  if (new_size == nullptr) return kInvalidArgument;
  if (plugin_ == nullptr) return kResultFalse;
  // A rectangle whose right edge lies left of its left edge gives width 0, not a huge unsigned
  // value.
  const auto width = static_cast<uint32_t>(std::max(new_size->right - new_size->left, 0));
  const auto height = static_cast<uint32_t>(std::max(new_size->bottom - new_size->top, 0));
  return gui_->set_size(plugin_, width, height) ? kResultOk : kResultFalse;
}

tresult EditorView::onFocus(TBool) { return kResultOk; }

tresult EditorView::setFrame(IPlugFrame* frame) {
  frame_ = frame;  // the host owns it and outlives the view's use of it
  return kResultOk;
}

tresult EditorView::canResize() { return plugin_ != nullptr && gui_->can_resize(plugin_) ? kResultTrue : kResultFalse; }

tresult EditorView::checkSizeConstraint(ViewRect* rect) {
  if (rect == nullptr) return kInvalidArgument;
  if (plugin_ == nullptr) return kResultFalse;
  uint32_t width = static_cast<uint32_t>(std::max(rect->right - rect->left, 0));
  uint32_t height = static_cast<uint32_t>(std::max(rect->bottom - rect->top, 0));
  if (!gui_->adjust_size(plugin_, &width, &height)) return kResultFalse;
  // The adjusted size is written back from the same top-left corner, so 1234 × 999 at (10, 20)
  // ends with right 1210 and bottom 620.
  rect->right = rect->left + static_cast<int32>(width);
  rect->bottom = rect->top + static_cast<int32>(height);
  return kResultTrue;
}

tresult EditorView::setContentScaleFactor(float factor) {
  if (plugin_ == nullptr || !gui_->set_scale(plugin_, factor)) return kResultFalse;
  if (parent_ != nullptr) {
    // The open editor follows the scale; the host's frame takes its new size.
    uint32_t width = 0, height = 0;
    // If get_size fails, the scale still counts as applied and no resize is asked for. The result
    // of the resize request is ignored.
    if (gui_->get_size(plugin_, &width, &height)) request_resize(width, height);
  }
  return kResultOk;
}

bool EditorView::request_resize(uint32 width, uint32 height) {
  if (frame_ == nullptr) return false;
  ViewRect rect{0, 0, static_cast<int32>(width), static_cast<int32>(height)};
  // The frame may call onSize back from inside resizeView, as the tests' frame does.
  return frame_->resizeView(this, &rect) == kResultOk;
}

void EditorView::detach_plugin() {
  // removed runs while plugin_ is still set, so destroy still reaches the plug-in.
  removed();
  plugin_ = nullptr;
}

}  // namespace mosswork::vst3
