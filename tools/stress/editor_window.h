#pragma once

// The host's side of an open editor: on Windows a real top-level window the
// editor is embedded in, with the message loop run between frames; elsewhere
// the instance's window shell is swapped for the headless one and its window
// is advanced frame by frame, so the editor paints and ticks as it would.

#include <memory>

#include "clap-abi/clap/clap.h"

namespace korvo::stress {

class EditorHostWindow {
 public:
  EditorHostWindow();
  ~EditorHostWindow();
  EditorHostWindow(const EditorHostWindow&) = delete;
  EditorHostWindow& operator=(const EditorHostWindow&) = delete;

  // Where there is no native window system, gives the instance the headless shell.
  // Call once on the instance's main thread before its editor is first opened.
  void prepare(const clap_plugin_t* plugin);
  // The parent handle to embed the editor in.
  void* handle() const;
  // Runs `frames` frames of about 16 ms each for the editor opened last.
  void run_frames(int frames);

 private:
  struct Native;
  std::unique_ptr<Native> native_;
};

}  // namespace korvo::stress
