#pragma once

// The native text prompt: a small modeless popup with a caption and an edit
// field, centred on the editor's top-level window. Return answers the text,
// Escape or a click elsewhere (once the popup was active) answers nothing, and
// every opening gives exactly one answer.

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "mosswork-host-native/shell.h"

namespace mosswork::win32 {

class TextPrompt {
 public:
  explicit TextPrompt(HWND editor_window) : editor_window_(editor_window) {}
  // Opens the popup at once (modeless); `answer` is called exactly once. A popup
  // that cannot be made answers none before open returns.
  std::unique_ptr<PromptHandle> open(std::string_view label, std::string_view text, PromptAnswer answer);

  // Where a popup for an owner with window rectangle `owner` goes: centred, or at (100, 100) without one.
  static POINT popup_origin(const RECT* owner);

 private:
  HWND editor_window_;
};

// The popup of an open prompt handle, or null once it is gone (for tests).
HWND prompt_popup(const PromptHandle& handle);

// The prompt's window class name in this module.
std::wstring prompt_class_name();

// Unregisters the prompt window class (module unload; no prompt may be open).
void unregister_prompt_class();

}  // namespace mosswork::win32
