// The editor's side of the instance: the host's gui and timer extensions, the
// window size and zoom, and the flush the editor's edits may need. The window
// itself comes from the product's editor factory.

#include <cmath>
#include <utility>

#include "mosswork-clap/host.h"
#include "mosswork-clap/instance.h"
#include "support/convert.h"
#include "support/utf8.h"

#if defined(_WIN32)
#include "mosswork-host-native/win32/shell.h"
#endif

#ifndef KORVO_BUILD_STAMP
#define KORVO_BUILD_STAMP "dev"
#endif

namespace mosswork {
namespace {

bool is_win32_embedded(const char* api, bool floating) {
  return api != nullptr && std::string_view(api) == CLAP_WINDOW_API_WIN32 && !floating;
}

}  // namespace

std::unique_ptr<WindowShell> platform_window_shell(std::optional<double> host_scale) {
#if defined(_WIN32)
  return std::make_unique<win32::Win32Shell>(host_scale);
#else
  (void)host_scale;
  return nullptr;
#endif
}

// Takes the editor's edits-waiting flag; asks the host for a flush when it was
// set and no process call will carry the edits.
void Plugin::request_flush_if_waiting() {
  auto editor = main_->editor->try_borrow();
  if (!editor) return;
  const bool waiting = (*editor)->take_edits_waiting();
  editor.reset();
  if (waiting && shared_->processing.load(std::memory_order_relaxed) == 0) host_request_flush(host_);
}

void Plugin::unregister_host_timer() {
  if (!main_ || !main_->host_timer) return;
  const HostTimer timer = *main_->host_timer;
  main_->host_timer.reset();
  if (timer.ext != nullptr && timer.ext->unregister_timer != nullptr) timer.ext->unregister_timer(timer.host, timer.id);
}

void Plugin::register_host_timer() {
  if (main_->host_timer) return;
  const auto* ext = static_cast<const clap_host_timer_support_t*>(
      host_->get_extension != nullptr ? host_->get_extension(host_, CLAP_EXT_TIMER_SUPPORT) : nullptr);
  if (ext == nullptr || ext->register_timer == nullptr) return;  // the window's own timer still ticks
  clap_id id = CLAP_INVALID_ID;
  if (ext->register_timer(host_, HOST_TIMER_PERIOD_MS, &id)) main_->host_timer = HostTimer{ext, host_, id};
}

void Plugin::on_timer() {
  if (!main_) return;
  if (auto editor = main_->editor->try_borrow()) (*editor)->pull_host_changes();
  if (main_->window) main_->window->host_tick();
  tell_host_of_window_scale();
  request_flush_if_waiting();
}

double Plugin::size_scale() const {
  if (main_->host_scale_given || !main_->window) return main_->host_scale;
  return main_->window->shell_window()->info().scale;
}

void Plugin::tell_host_of_window_scale() {
  if (main_->host_scale_given || !main_->window) return;
  const double scale = size_scale();
  if (scale == main_->told_window_scale) return;
  main_->told_window_scale = scale;
  if (const auto* gui = host_extension<clap_host_gui_t>(host_, CLAP_EXT_GUI); gui && gui->request_resize) {
    const WindowSize size = window_size();
    gui->request_resize(host_, size.width, size.height);
  }
}

bool Plugin::set_parent(const clap_window_t* window) {
  if (window == nullptr || window->api == nullptr || std::string_view(window->api) != CLAP_WINDOW_API_WIN32 ||
      window->win32 == nullptr) {
    host_log(host_, "host window has no usable handle");
    return false;
  }
  const auto refuse = [&](std::string_view why) {
    report("could not open the editor: " + std::string(why));
    host_log(host_, "could not open the editor window");
    return false;
  };
  std::unique_ptr<WindowShell> shell =
      main_->window_shell ? main_->window_shell(main_->host_scale_given ? std::optional(main_->host_scale)
                                                                        : std::nullopt)
                          : nullptr;
  if (product_.make_editor_view == nullptr || !shell) return refuse("no editor window in this build");

  const auto [w, h] = design_size();
  const WindowOptions options{product_.descriptor.name, w, h, main_->zoom, false, true};
  const auto make_view = [editor = main_->editor, make = product_.make_editor_view](const ViewContext& context) {
    return make(editor, context);
  };
  const NativeHandle parent{NativeHandle::Kind::win32, reinterpret_cast<std::uintptr_t>(window->win32)};
  auto opened = EditorWindow::open(*shell, parent, options, make_view);
  if (!opened) return refuse(opened.error());
  opened->set_corner_label(std::string("v") + product_.descriptor.version + " " + KORVO_BUILD_STAMP);
  close_editor();  // the new window replaces an open one
  main_->window = std::move(*opened);
  main_->shell = std::move(shell);
  main_->parent = *window;
  register_host_timer();
  return true;
}

void Plugin::close_editor() {
  if (!main_) return;
  main_->window.reset();
  main_->shell.reset();
  main_->told_window_scale = main_->host_scale;  // what sizes without a window are given in
}

void Plugin::set_zoom(float zoom) {
  main_->zoom = zoom;
  if (main_->window) main_->window->set_zoom(zoom);
}

WindowSize Plugin::window_size() const {
  auto [w, h] = design_size();
  return window_size_for_zoom(w, h, main_->zoom, size_scale());
}

Plugin* Plugin::ready(const clap_plugin_t* plugin) {
  Plugin& p = on_main(plugin, "gui");
  return p.main_ ? &p : nullptr;
}

const clap_plugin_timer_support_t& Plugin::timer_extension() {
  static constexpr clap_plugin_timer_support_t ext{
      [](const clap_plugin_t* p, clap_id) { guarded_void([&] { on_main(p, "timer").on_timer(); }); }};
  return ext;
}

// The host's gui calls, by family. Each finds the instance (nothing before init) and
// hands on to it.
struct Plugin::GuiCalls {
  // --- the window API: a Win32 child window, never floating ---
  static bool is_api_supported(const clap_plugin_t*, const char* api, bool floating) {
    return is_win32_embedded(api, floating);
  }
  static bool get_preferred_api(const clap_plugin_t*, const char** api, bool* floating) {
    if (api != nullptr) *api = CLAP_WINDOW_API_WIN32;
    if (floating != nullptr) *floating = false;
    return true;
  }
  static bool create(const clap_plugin_t*, const char* api, bool floating) { return is_win32_embedded(api, floating); }
  // The window and the host timer go, then the edits the editor left are flushed.
  static void destroy(const clap_plugin_t* p) {
    Plugin* plugin = ready(p);
    if (plugin == nullptr) return;
    plugin->unregister_host_timer();
    plugin->close_editor();
    plugin->request_flush_if_waiting();
  }

  // --- scale and size: sizes are the zoom's, in the host's scale ---
  // Only a finite scale above 0 is taken. An open editor takes a new scale by opening
  // again in the same host window; when that fails the scale is refused and the editor
  // stays wholly at the old one, so the sizes the host is told still match its window.
  static bool set_scale(const clap_plugin_t* p, double scale) {
    Plugin* plugin = ready(p);
    if (plugin == nullptr || !(std::isfinite(scale) && scale > 0.0)) return false;
    MainThreadState& main = *plugin->main_;
    if (main.host_scale_given && main.host_scale == scale) return true;
    const double old_scale = std::exchange(main.host_scale, scale);
    const bool old_given = std::exchange(main.host_scale_given, true);
    if (!main.window) return true;
    const clap_window_t parent = main.parent;
    if (guarded(false, [&] { return plugin->set_parent(&parent); })) return true;
    main.host_scale = old_scale;
    main.host_scale_given = old_given;
    return false;
  }
  static bool get_size(const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
    Plugin* plugin = ready(p);
    if (plugin == nullptr || width == nullptr || height == nullptr) return false;
    const WindowSize size = plugin->window_size();
    *width = size.width;
    *height = size.height;
    return true;
  }
  static bool can_resize(const clap_plugin_t*) { return true; }
  static bool get_resize_hints(const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
    Plugin* plugin = ready(p);
    if (plugin == nullptr || hints == nullptr) return false;
    const auto [w, h] = plugin->design_size();
    hints->can_resize_horizontally = true;
    hints->can_resize_vertically = true;
    hints->preserve_aspect_ratio = true;
    hints->aspect_ratio_width = saturating_round<std::uint32_t>(w);
    hints->aspect_ratio_height = saturating_round<std::uint32_t>(h);
    return true;
  }
  static bool adjust_size(const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
    Plugin* plugin = ready(p);
    if (plugin == nullptr || width == nullptr || height == nullptr) return false;
    const auto [w, h] = plugin->design_size();
    const ZoomFit fit = fit_zoom_to_size(w, h, plugin->size_scale(), *width, *height);
    *width = fit.size.width;
    *height = fit.size.height;
    return true;
  }
  static bool set_size(const clap_plugin_t* p, std::uint32_t width, std::uint32_t height) {
    Plugin* plugin = ready(p);
    if (plugin == nullptr) return false;
    const auto [w, h] = plugin->design_size();
    plugin->set_zoom(fit_zoom_to_size(w, h, plugin->size_scale(), width, height).zoom);
    return true;
  }

  // --- the host's window and visibility ---
  static bool set_parent(const clap_plugin_t* p, const clap_window_t* window) {
    Plugin* plugin = ready(p);
    return plugin != nullptr && guarded(false, [&] { return plugin->set_parent(window); });
  }
  static bool set_transient(const clap_plugin_t*, const clap_window_t*) { return false; }
  static void suggest_title(const clap_plugin_t* p, const char* title) {
    Plugin* plugin = ready(p);
    if (plugin != nullptr && (title == nullptr || !utf8::is_valid(title))) {
      host_log(plugin->host_, "window title is not valid UTF-8");
    }
  }
  static bool show(const clap_plugin_t* p) {
    if (Plugin* plugin = ready(p); plugin != nullptr && plugin->main_->window) plugin->main_->window->show();
    return true;
  }
  static bool hide(const clap_plugin_t* p) {
    if (Plugin* plugin = ready(p); plugin != nullptr && plugin->main_->window) plugin->main_->window->hide();
    return true;
  }
};

const clap_plugin_gui_t& Plugin::gui_extension() {
  static constexpr clap_plugin_gui_t ext{
      &GuiCalls::is_api_supported, &GuiCalls::get_preferred_api, &GuiCalls::create,     &GuiCalls::destroy,
      &GuiCalls::set_scale,        &GuiCalls::get_size,          &GuiCalls::can_resize, &GuiCalls::get_resize_hints,
      &GuiCalls::adjust_size,      &GuiCalls::set_size,          &GuiCalls::set_parent, &GuiCalls::set_transient,
      &GuiCalls::suggest_title,    &GuiCalls::show,              &GuiCalls::hide,
  };
  return ext;
}

}  // namespace mosswork
