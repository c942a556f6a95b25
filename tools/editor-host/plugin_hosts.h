#pragma once

// The two ways the editor-host reaches the plug-in's editor: the CLAP module's
// gui extension, or the VST3 bundle's editor view. Both report the parameter
// edits the host sees as lines of text.

#include <windows.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editor_host {

using Log = std::function<void(const std::string&)>;

class EditorHost {
 public:
  virtual ~EditorHost() = default;
  // Opens the editor as a child of `parent` at `zoom` (host scale `scale` when > 0).
  virtual bool open(HWND parent, float zoom, double scale) = 0;
  virtual void close() = 0;
  // A new host scale for the editor; false when the plug-in refuses it.
  virtual bool set_scale(double scale) = 0;
  // The editor's size as the host is told it.
  virtual std::pair<int, int> size() = 0;
  // Host-side idle work (timers, flushes, edit reports); called every ~16 ms.
  virtual void idle() = 0;
  // The plug-in's state as the host would store it (empty when it gave none).
  virtual std::vector<unsigned char> save_state() = 0;
  // The plug-in's module.
  virtual HMODULE module() const = 0;
};

std::expected<std::unique_ptr<EditorHost>, std::string> load_clap(const std::string& path, Log log);
std::expected<std::unique_ptr<EditorHost>, std::string> load_vst3(const std::string& bundle, Log log);

}  // namespace editor_host
