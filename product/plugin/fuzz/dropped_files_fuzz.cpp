// libFuzzer target: files dropped on the plug-in's editor. The input is a drop
// position (two bytes), a file name up to the first NUL and the file's bytes;
// the editor of a playing instance receives the file, the same name where no
// file exists and the folder holding it, and must go on painting and playing.
// The editor reads them through the window layer's preset I/O (no dialogs here).
//
// Input: x y name '\0' contents

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mosswork-host-native/preset_dialogs.h"
#include "mosswork/editor/editor_view.h"
#include "product/plugin/fuzz/fuzz_plugin.h"
#include "raster/pixmap.h"

namespace {

namespace fs = std::filesystem;

// A file name the file system takes: no separators, not empty, not "." or "..", at most 200 bytes.
std::string storable_name(std::string_view raw) {
  std::string name(raw.substr(0, 200));
  std::replace(name.begin(), name.end(), '/', '_');
  if (name.empty() || name == "." || name == "..") name += "_";
  return name;
}

struct DropScene {
  korvo::fuzzing::FuzzPlugin instance;
  std::unique_ptr<mosswork::EditorView> view;
  fs::path folder = fs::temp_directory_path() / ("korvo-drop-fuzz-" + std::to_string(getpid()));
  std::optional<mosswork::raster::Pixmap> pixels;
  double now_ms = 0.0;
  std::shared_ptr<mosswork::WindowServices> services = std::make_shared<mosswork::WindowServices>();

  DropScene() {
    fs::create_directories(folder);
    auto editor = instance.main().editor->try_borrow();
    if (!editor) std::abort();
    const auto& faceplate = (*editor)->faceplate();
    pixels = mosswork::raster::Pixmap::create(static_cast<std::uint32_t>(faceplate.design_width),
                                              static_cast<std::uint32_t>(faceplate.design_height));
    if (!pixels) std::abort();
    services->preset_io = std::make_shared<mosswork::NativePresetIo>(std::weak_ptr<mosswork::ShellWindow>(), nullptr);
    (*editor)->offer_window_services(services);
    auto opened = mosswork::EditorView::open(**editor, nullptr);
    if (!opened) std::abort();
    view = std::move(*opened);
  }
  ~DropScene() {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DropScene scene;
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::size_t end = rest.find('\0');
  const std::string_view name = rest.substr(0, end);
  const std::string_view contents = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);

  const fs::path file = scene.folder / storable_name(name);
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  }
  {
    auto editor = scene.instance.main().editor->try_borrow();
    if (!editor) std::abort();
    const mosswork::DesignPoint at{data[0] / 255.0f * (*editor)->faceplate().design_width,
                                   data[1] / 255.0f * (*editor)->faceplate().design_height};
    const mosswork::input::FilesDropped drop{{file.string(), std::string(name), scene.folder.string()}, at};
    scene.view->on_input(**editor, drop, scene.now_ms += 20.0);
    scene.view->tick(**editor, scene.now_ms);
    (void)scene.view->paint(**editor, scene.pixels->as_mut());
  }
  std::error_code ignored;
  fs::remove(file, ignored);
  scene.instance.render_finite();
  return 0;
}
