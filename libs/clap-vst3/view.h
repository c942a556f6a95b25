#pragma once

// The editor view a VST3 host gets from createView("editor"): a thin face over
// the plug-in's clap.gui extension. Sizes follow the CLAP size rules (the
// plug-in snaps them to its zoom steps); the host's content scale is the CLAP
// scale. Hosts call every method on their UI thread.

#include <atomic>

#include "clap-abi/clap/ext/gui.h"
#include "clap-abi/clap/plugin.h"
#include "clap-vst3/vst3/view.h"

namespace mosswork::vst3 {

class EditorView final : public IPlugView, public IPlugViewContentScaleSupport {
 public:
  // A view over a plug-in whose gui extension offers embedded "win32" windows.
  EditorView(const clap_plugin_t* plugin, const clap_plugin_gui_t* gui);

  // FUnknown
  tresult KORVO_VST3_API queryInterface(const TUID iid, void** obj) override;
  uint32 KORVO_VST3_API addRef() override;
  uint32 KORVO_VST3_API release() override;

  // IPlugView
  tresult KORVO_VST3_API isPlatformTypeSupported(FIDString type) override;
  tresult KORVO_VST3_API attached(void* parent, FIDString type) override;
  tresult KORVO_VST3_API removed() override;
  tresult KORVO_VST3_API onWheel(float distance) override;
  tresult KORVO_VST3_API onKeyDown(char16 key, int16 key_code, int16 modifiers) override;
  tresult KORVO_VST3_API onKeyUp(char16 key, int16 key_code, int16 modifiers) override;
  tresult KORVO_VST3_API getSize(ViewRect* size) override;
  tresult KORVO_VST3_API onSize(ViewRect* new_size) override;
  tresult KORVO_VST3_API onFocus(TBool state) override;
  tresult KORVO_VST3_API setFrame(IPlugFrame* frame) override;
  tresult KORVO_VST3_API canResize() override;
  tresult KORVO_VST3_API checkSizeConstraint(ViewRect* rect) override;

  // IPlugViewContentScaleSupport
  tresult KORVO_VST3_API setContentScaleFactor(float factor) override;

  // The plug-in asked its host (this layer) for a new size: the frame resizes the view.
  bool request_resize(uint32 width, uint32 height);
  // The plug-in is going away: the view keeps answering, but no longer reaches it.
  void detach_plugin();

 private:
  ~EditorView();
  bool open_in(void* parent);

  std::atomic<uint32> refs_{1};
  const clap_plugin_t* plugin_;
  const clap_plugin_gui_t* gui_;
  IPlugFrame* frame_ = nullptr;
  void* parent_ = nullptr;  // while attached
  bool created_ = false;
};

}  // namespace mosswork::vst3
