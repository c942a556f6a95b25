// editor-shots: korvo-7b's editor as a musician first meets it in a host, one PNG per
// page. The plug-in is created through its CLAP entry and its editor opened through the
// host's gui calls (a size for the zoom, set_parent, show), exactly as in a host; only
// the window is the headless shell's, so it runs without a display. A click on the
// preset bar's right arrow loads the first built-in preset, a click on each page tab
// shows that page, and the pointer leaves the window before each picture.
//
//   editor-shots [--zoom Z] [--out DIR]     (defaults: 1.25, the current folder)
//
// Writes DIR/layer-1.png, layer-2.png and mixer-fx.png. Fails when the editor does not
// open at the zoom's size or the bar does not hold the first built-in preset.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "mosswork-clap/entry.h"
#include "mosswork-clap/plugin.h"
#include "mosswork-host-native/headless/headless_shell.h"
#include "product/faceplate/control_table.h"
#include "product/plugin/description.h"
#include "product/presets/factory.h"
#include "raster/png.h"

namespace {

using namespace mosswork;

const clap_plugin_entry_t& plugin_entry() { return ProductEntry<korvo::product>::entry; }

// The picture of each page of "main", by the tab's page number.
constexpr std::string_view PAGE_FILES[korvo::FACEPLATE_PAGE_COUNT] = {"layer-1", "layer-2", "mixer-fx"};

// A host that offers no extensions: the editor window's own timers drive it.
clap_host_t bare_host() {
  clap_host_t host{};
  host.clap_version = CLAP_VERSION_INIT;
  host.name = "editor-shots";
  host.vendor = "Tarvik Labs";
  host.url = "";
  host.version = "1";
  host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
  host.request_restart = [](const clap_host_t*) {};
  host.request_process = [](const clap_host_t*) {};
  host.request_callback = [](const clap_host_t*) {};
  return host;
}

// The headless shell, keeping the window it opens for the pictures.
struct KeepingShell final : WindowShell {
  headless::HeadlessShell shell;
  std::shared_ptr<headless::HeadlessWindow>* opened;
  KeepingShell(double scale, std::shared_ptr<headless::HeadlessWindow>* opened) : shell(scale), opened(opened) {}
  std::expected<std::shared_ptr<ShellWindow>, std::string> open_child(NativeHandle parent, const OpenOptions& options,
                                                                     const WindowBuilder& builder) override {
    auto window = shell.open_child(parent, options, builder);
    *opened = shell.last_window();
    return window;
  }
};

int fail(const std::string& why) {
  std::fprintf(stderr, "editor-shots: %s\n", why.c_str());
  return 1;
}

class Shots {
 public:
  Shots(headless::HeadlessWindow& window, float zoom) : window_(window), zoom_(zoom) {}

  // A left click at a design point, then the pointer leaves, so no hover or tooltip shows.
  void click(float x, float y) {
    window_.feed(shell::PointerEntered{});
    window_.feed(shell::PointerMoved{{x * zoom_, y * zoom_}, {}});
    window_.advance(20.0);
    window_.feed(shell::ButtonPressed{ShellButton::left, 0, {}});
    window_.advance(20.0);
    window_.feed(shell::ButtonReleased{ShellButton::left, 0, {}});
    window_.feed(shell::PointerLeft{});
    window_.advance(500.0);
  }
  void click_centre(std::string_view control) {
    const DesignRect& r = korvo::control_table()[korvo::control_id(control)].rect;
    click(r.x + r.width / 2.0f, r.y + r.height / 2.0f);
  }

  std::optional<std::string> write(const std::filesystem::path& file) const {
    const auto screen = window_.capture();
    if (!screen) return "nothing was presented";
    auto png = raster::encode_png(screen->as_ref());
    if (!png) return "cannot encode " + file.string();
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    if (!out) return "cannot write " + file.string();
    return std::nullopt;
  }

 private:
  headless::HeadlessWindow& window_;
  float zoom_;
};

int usage() {
  std::fputs("usage: editor-shots [--zoom Z] [--out DIR]\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  float zoom = 1.25f;
  std::filesystem::path out = ".";
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--zoom") zoom = std::stof(value);
    else if (flag == "--out") out = value;
    else return usage();
  }

  if (!plugin_entry().init("")) return fail("the entry refused to start");
  const clap_host_t host = bare_host();
  const auto* factory = static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
  const clap_plugin_t* plugin = factory->create_plugin(factory, &host, korvo::product.descriptor.id);
  if (plugin == nullptr || !plugin->init(plugin)) return fail("the plug-in did not start");
  std::shared_ptr<headless::HeadlessWindow> window;
  main_thread_state(plugin)->window_shell = [&window](std::optional<double> scale) {
    return std::make_unique<KeepingShell>(scale.value_or(1.0), &window);
  };

  const auto* gui = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
  const auto width = static_cast<std::uint32_t>(std::lround(korvo::FACEPLATE_WIDTH * zoom));
  const auto height = static_cast<std::uint32_t>(std::lround(korvo::FACEPLATE_HEIGHT * zoom));
  // Any non-null handle: the headless shell takes every parent.
  const clap_window_t parent{CLAP_WINDOW_API_WIN32, {reinterpret_cast<void*>(std::uintptr_t{1})}};
  if (!gui->create(plugin, CLAP_WINDOW_API_WIN32, false) || !gui->set_size(plugin, width, height) ||
      !gui->set_parent(plugin, &parent) || !gui->show(plugin) || !window)
    return fail("the editor did not open");
  if (window->info().physical_width != width || window->info().physical_height != height)
    return fail("the editor opened at " + std::to_string(window->info().physical_width) + "x" +
                std::to_string(window->info().physical_height) + ", not at zoom " + std::to_string(zoom));
  window->advance(100.0);

  Shots shots(*window, zoom);
  const DesignRect& bar = korvo::control_table()[korvo::control_id("program")].rect;
  shots.click(bar.x + bar.width - 8.0f, bar.y + bar.height / 2.0f);  // the right arrow
  {
    auto editor = main_thread_state(plugin)->editor->try_borrow();
    const std::string_view first = korvo::factory_presets()[0].name;
    if (!editor || (*editor)->preset_status().name != first)
      return fail("the preset bar's right arrow did not load " + std::string(first));
  }

  std::filesystem::create_directories(out);
  for (std::size_t page = 0; page < korvo::FACEPLATE_PAGE_COUNT; ++page) {
    shots.click_centre("main_" + std::to_string(page));
    if (const auto error = shots.write(out / (std::string(PAGE_FILES[page]) + ".png"))) return fail(*error);
  }
  gui->destroy(plugin);
  plugin->destroy(plugin);
  plugin_entry().deinit();
  for (const std::string_view name : PAGE_FILES)
    std::printf("%s\n", (out / (std::string(name) + ".png")).string().c_str());
  return 0;
}
