/*
 * Puts a CLAP plug-in and a VST3 plug-in behind EditorHost, so the driver can open, size, scale,
 * idle and close either editor the same way. ClapHost keeps the loaded library and entry alive and
 * hands the plug-in a host table whose host_data points back at itself. The plug-in's timer and
 * flush requests only set flags, and idle() acts on them. Vst3Host creates the "editor" view on
 * each open and releases it on close; its idle() reports the handler's recorded parameter calls.
 * load_clap and load_vst3 run the loading steps and turn the first failure into an error string.
 */
#include "tools/editor-host/plugin_hosts.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "clap-abi/clap/clap.h"
#include "clap-abi/clap/ext/state.h"
#include "clap-vst3/vst3/view.h"
#include "tools/editor-host/present_watch.h"
#include "tools/shared-library/shared_library.h"
#include "tools/vst3-host/vst3_host.h"

namespace editor_host {
namespace {

// ---- CLAP ----

class ClapHost final : public EditorHost {
 public:
  // Every callback below recovers the ClapHost from host_data. The object must therefore stay at
  // one address while the plug-in lives, which the unique_ptr from load_clap provides.
  ClapHost(mosswork::SharedLibrary library, const clap_plugin_entry_t* entry, Log log)
      : library_(std::move(library)), entry_(entry), log_(std::move(log)) {
    host_.clap_version = CLAP_VERSION_INIT;
    host_.host_data = this;
    host_.name = "editor-host";
    host_.vendor = "";
    host_.url = "";
    host_.version = "1";
    // Only the params, timer-support and log extensions are offered; any other id answers nullptr,
    // so the plug-in sees it as absent.
    host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      auto* self = static_cast<ClapHost*>(h->host_data);
      const std::string_view name(id);
      if (name == CLAP_EXT_PARAMS) return &self->params_;
      if (name == CLAP_EXT_TIMER_SUPPORT) return &self->timers_;
      if (name == CLAP_EXT_LOG) return &self->log_ext_;
      return nullptr;
    };
    // Restart, process and main-thread callback requests are accepted and ignored.
    host_.request_restart = [](const clap_host_t*) {};
    host_.request_process = [](const clap_host_t*) {};
    host_.request_callback = [](const clap_host_t*) {};
    params_.rescan = [](const clap_host_t*, clap_param_rescan_flags) {};
    params_.clear = [](const clap_host_t*, clap_id, clap_param_clear_flags) {};
    // The flush is not done here; the flag makes the next idle() call flush once.
    params_.request_flush = [](const clap_host_t* h) { static_cast<ClapHost*>(h->host_data)->flush_wanted_ = true; };
    // Only one timer is tracked, as a flag with id 1. idle() drives it at the loop's 16 ms pace
    // whatever period is asked; the period is only logged.
    timers_.register_timer = [](const clap_host_t* h, std::uint32_t period, clap_id* id) {
      auto* self = static_cast<ClapHost*>(h->host_data);
      self->log_("host timer registered " + std::to_string(period) + " ms");
      self->timer_ = true;
      *id = 1;
      return true;
    };
    // Clears the flag whatever id is passed, since only id 1 is ever handed out.
    timers_.unregister_timer = [](const clap_host_t* h, clap_id) {
      static_cast<ClapHost*>(h->host_data)->timer_ = false;
      return true;
    };
    log_ext_.log = [](const clap_host_t* h, clap_log_severity, const char* text) {
      static_cast<ClapHost*>(h->host_data)->log_(std::string("plug-in log: ") + text);
    };
  }
  // The plug-in is destroyed before deinit. library_ is a member, so it is released after this
  // body, once deinit has run.
  ~ClapHost() override {
    if (plugin_ != nullptr) plugin_->destroy(plugin_);
    entry_->deinit();
  }

  // Uses the factory's first descriptor. Only the gui extension is required; the others may stay
  // null and are checked where they are used.
  bool create() {
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (factory == nullptr || factory->get_plugin_count(factory) == 0) return false;
    const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
    plugin_ = factory->create_plugin(factory, &host_, descriptor->id);
    if (plugin_ == nullptr || !plugin_->init(plugin_)) return false;
    gui_ = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
    params_ext_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    timer_ext_ = static_cast<const clap_plugin_timer_support_t*>(plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
    state_ext_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    return gui_ != nullptr;
  }

  // Asks for the 1060 x 586 design size times zoom times scale: zoom 1.5 at scale 2 gives 1590 x
  // 879 x 2 = 3180 x 1758. adjust_size may change that before set_size. If set_parent fails, the
  // gui is destroyed so that a later open can create it again.
  bool open(HWND parent, float zoom, double scale) override {
    if (!gui_->create(plugin_, CLAP_WINDOW_API_WIN32, false)) return false;
    if (scale > 0.0) gui_->set_scale(plugin_, scale);
    std::uint32_t w = static_cast<std::uint32_t>(std::lround(1060.0 * zoom * (scale > 0 ? scale : 1.0)));
    std::uint32_t h = static_cast<std::uint32_t>(std::lround(586.0 * zoom * (scale > 0 ? scale : 1.0)));
    gui_->adjust_size(plugin_, &w, &h);
    gui_->set_size(plugin_, w, h);
    clap_window_t window{CLAP_WINDOW_API_WIN32, {parent}};
    if (!gui_->set_parent(plugin_, &window)) {
      gui_->destroy(plugin_);
      return false;
    }
    gui_->show(plugin_);
    return true;
  }
  // Must follow a successful open, since it destroys the gui that open created.
  void close() override { gui_->destroy(plugin_); }
  bool set_scale(double scale) override { return gui_->set_scale(plugin_, scale); }
  // The module is found from the entry's address, which lies inside the loaded library.
  HMODULE module() const override { return module_holding(entry_); }
  std::pair<int, int> size() override {
    std::uint32_t w = 0, h = 0;
    gui_->get_size(plugin_, &w, &h);
    return {static_cast<int>(w), static_cast<int>(h)};
  }
  // Passes timer id 1, matching the id register_timer handed out. The flag is cleared before the
  // flush, so a request made during the flush is kept for the next call. No input events are
  // passed; the flush is only used to collect what the editor emits.
  void idle() override {
    if (timer_ && timer_ext_ != nullptr) timer_ext_->on_timer(plugin_, 1);
    if (!std::exchange(flush_wanted_, false) || params_ext_ == nullptr) return;
    // Turns gesture begin/end and value events into log lines, skips every other event type, and
    // always accepts the event.
    clap_output_events_t out{this, [](const clap_output_events_t* list, const clap_event_header_t* e) {
                               auto* self = static_cast<ClapHost*>(list->ctx);
                               if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END) {
                                 const auto* g = reinterpret_cast<const clap_event_param_gesture_t*>(e);
                                 self->log_(std::string(e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "param begin "
                                                                                                   : "param end ") +
                                            std::to_string(g->param_id));
                               } else if (e->type == CLAP_EVENT_PARAM_VALUE) {
                                 const auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
                                 self->log_("param value " + std::to_string(v->param_id) + " " +
                                            std::to_string(v->value));
                               }
                               return true;
                             }};
    params_ext_->flush(plugin_, nullptr, &out);
  }
  // The stream appends each chunk and reports it fully written. The vector is empty when the
  // plug-in has no state extension or save fails.
  std::vector<unsigned char> save_state() override {
    std::vector<unsigned char> bytes;
    clap_ostream_t out{&bytes, [](const clap_ostream_t* stream, const void* data, std::uint64_t size) -> std::int64_t {
                         auto* into = static_cast<std::vector<unsigned char>*>(stream->ctx);
                         const auto* from = static_cast<const unsigned char*>(data);
                         into->insert(into->end(), from, from + size);
                         return static_cast<std::int64_t>(size);
                       }};
    if (state_ext_ == nullptr || !state_ext_->save(plugin_, &out)) return {};
    return bytes;
  }

 private:
  // Declared first, so it is destroyed last, after every pointer into the library is gone.
  mosswork::SharedLibrary library_;
  const clap_plugin_entry_t* entry_;
  Log log_;
  clap_host_t host_{};
  clap_host_params_t params_{};
  clap_host_timer_support_t timers_{};
  clap_host_log_t log_ext_{};
  const clap_plugin_t* plugin_ = nullptr;
  const clap_plugin_gui_t* gui_ = nullptr;
  const clap_plugin_params_t* params_ext_ = nullptr;
  const clap_plugin_timer_support_t* timer_ext_ = nullptr;
  const clap_plugin_state_t* state_ext_ = nullptr;
  bool flush_wanted_ = false;
  bool timer_ = false;
};

// ---- VST3 ----

using namespace mosswork::vst3;

class Frame final : public testing::NoRefCount<IPlugFrame> {
 public:
  // Accepts any resize the view asks for by passing the new rectangle straight back to its onSize.
  tresult KORVO_VST3_API resizeView(IPlugView* view, ViewRect* rect) override { return view->onSize(rect); }
};

class Vst3Host final : public EditorHost {
 public:
  Vst3Host(std::unique_ptr<host::Module> module, std::unique_ptr<host::Instance> instance, Log log)
      : module_(std::move(module)), instance_(std::move(instance)), log_(std::move(log)) {}
  // The view is closed before the instance is reset. module_ is declared first and so outlives the
  // instance.
  ~Vst3Host() override {
    close();
    instance_.reset();
  }

  // The frame is set before the view is attached, so resize requests made during attached reach
  // Frame. The scale is applied before sizing. checkSizeConstraint may adjust the rectangle, which
  // uses the same design size as the CLAP path. A failed attach releases the view and leaves view_
  // null.
  bool open(HWND parent, float zoom, double scale) override {
    view_ = instance_->controller()->createView("editor");
    if (view_ == nullptr) return false;
    view_->setFrame(&frame_);
    if (scale > 0.0) set_scale(scale);
    const double s = scale > 0.0 ? scale : 1.0;
    ViewRect rect{0, 0, static_cast<int32>(std::lround(1060.0 * zoom * s)), static_cast<int32>(std::lround(586.0 * zoom * s))};
    view_->checkSizeConstraint(&rect);
    view_->onSize(&rect);
    if (view_->attached(parent, kPlatformTypeHWND) != kResultOk) {
      view_->release();
      view_ = nullptr;
      return false;
    }
    return true;
  }
  // removed() comes before release(). With no view open, the call does nothing, so the destructor
  // can call it after close.
  void close() override {
    if (view_ == nullptr) return;
    view_->removed();
    view_->release();
    view_ = nullptr;
  }
  // Answers false when no view is open or the view lacks content-scale support. The queried
  // interface is released either way after use.
  bool set_scale(double scale) override {
    void* support = nullptr;
    if (view_ == nullptr || view_->queryInterface(iid::IPlugViewContentScaleSupport.bytes, &support) != kResultOk)
      return false;
    auto* content_scale = static_cast<IPlugViewContentScaleSupport*>(support);
    const bool taken = content_scale->setContentScaleFactor(static_cast<float>(scale)) == kResultOk;
    content_scale->release();
    return taken;
  }
  HMODULE module() const override { return module_holding(module_->factory()); }
  // Reports 0 x 0 when no view is open.
  std::pair<int, int> size() override {
    ViewRect rect{};
    if (view_ != nullptr) view_->getSize(&rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
  }
  // reported_ remembers how many calls have been logged: with 5 recorded and reported_ at 3,
  // entries 3 and 4 are logged and reported_ becomes 5.
  void idle() override {
    auto& calls = instance_->handler().calls;
    for (; reported_ < calls.size(); ++reported_) log_("param " + calls[reported_]);
  }
  std::vector<unsigned char> save_state() override { return instance_->save_state(); }

 private:
  std::unique_ptr<host::Module> module_;
  std::unique_ptr<host::Instance> instance_;
  Log log_;
  Frame frame_;
  IPlugView* view_ = nullptr;
  std::size_t reported_ = 0;
};

}  // namespace

// init runs before the ClapHost is built, so the destructor's deinit always pairs with it, also
// when create fails and the host is dropped.
std::expected<std::unique_ptr<EditorHost>, std::string> load_clap(const std::string& path, Log log) {
  auto library = mosswork::SharedLibrary::open(path);
  if (!library) return std::unexpected(library.error());
  const auto* entry = static_cast<const clap_plugin_entry_t*>(library->symbol("clap_entry"));
  if (entry == nullptr) return std::unexpected(std::string("no clap_entry in ") + path);
  if (!entry->init(path.c_str())) return std::unexpected(std::string("the entry refused to initialise"));
  auto host = std::make_unique<ClapHost>(std::move(*library), entry, std::move(log));
  if (!host->create()) return std::unexpected(std::string("the plug-in could not be created"));
  return host;
}

// The bundle is mapped to its binary. The instance is created from the module that Vst3Host then
// keeps alive alongside it.
std::expected<std::unique_ptr<EditorHost>, std::string> load_vst3(const std::string& bundle, Log log) {
  auto module = host::Module::load(host::bundle_binary(bundle));
  if (!module) return std::unexpected(module.error());
  auto instance = host::Instance::create(**module);
  if (!instance) return std::unexpected(instance.error());
  return std::make_unique<Vst3Host>(std::move(*module), std::move(*instance), std::move(log));
}

}  // namespace editor_host
