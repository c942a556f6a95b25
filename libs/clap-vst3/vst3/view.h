/*
 * Declares the editor view interface a host drives and the frame through which the view asks the
 * host for a new size. IPlugView receives platform-type queries, attachment to and removal from a
 * native parent, key and wheel input, size and focus events, and a frame pointer.
 * IPlugFrame::resizeView takes that view and a ViewRect. The content scale interface has its own
 * interface id built from four 32-bit words.
 */
#pragma once

// The editor view a controller hands to the host.

#include "clap-vst3/vst3/base.h"

namespace mosswork::vst3 {

// Edge coordinates; width is right minus left, and height is bottom minus top.
struct ViewRect {
  int32 left;
  int32 top;
  int32 right;
  int32 bottom;
};

inline constexpr const char* kPlatformTypeHWND = "HWND";

// Forward declaration, so setFrame can name IPlugFrame before it is defined.
class IPlugFrame;

class IPlugView : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API isPlatformTypeSupported(FIDString type) = 0;
  virtual tresult KORVO_VST3_API attached(void* parent, FIDString type) = 0;
  virtual tresult KORVO_VST3_API removed() = 0;
  virtual tresult KORVO_VST3_API onWheel(float distance) = 0;
  virtual tresult KORVO_VST3_API onKeyDown(char16 key, int16 key_code, int16 modifiers) = 0;
  virtual tresult KORVO_VST3_API onKeyUp(char16 key, int16 key_code, int16 modifiers) = 0;
  virtual tresult KORVO_VST3_API getSize(ViewRect* size) = 0;
  virtual tresult KORVO_VST3_API onSize(ViewRect* new_size) = 0;
  virtual tresult KORVO_VST3_API onFocus(TBool state) = 0;
  virtual tresult KORVO_VST3_API setFrame(IPlugFrame* frame) = 0;
  virtual tresult KORVO_VST3_API canResize() = 0;
  virtual tresult KORVO_VST3_API checkSizeConstraint(ViewRect* rect) = 0;
};

class IPlugFrame : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API resizeView(IPlugView* view, ViewRect* new_size) = 0;
};

// The host's content scale for a view (1 = 96 DPI on Windows).
class IPlugViewContentScaleSupport : public FUnknown {
 public:
  virtual tresult KORVO_VST3_API setContentScaleFactor(float factor) = 0;
};

namespace iid {
inline constexpr Uid IPlugViewContentScaleSupport = Uid::from_words(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
}  // namespace iid

}  // namespace mosswork::vst3
