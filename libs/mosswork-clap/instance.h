#pragma once

// The instance behind a clap_plugin_t, shared by the files that each serve one
// of its concerns: lifecycle (plugin.cpp), audio (process.cpp), parameters
// (params.cpp), saved state (state_io.cpp) and the editor (gui.cpp).

#include <memory>
#include <new>
#include <span>
#include <string_view>
#include <utility>

#include "mosswork-clap/plugin.h"
#include "mosswork-clap/zoom.h"
#include "support/audio_thread_log.h"
#include "support/thread_roles.h"

namespace mosswork {

class Plugin {
 public:
  Plugin(const ProductDescription& product, const clap_host_t* host);
  ~Plugin();
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const clap_plugin_t* clap() const { return &clap_; }
  static Plugin& self(const clap_plugin_t* plugin) { return *static_cast<Plugin*>(plugin->plugin_data); }
  // The instance for a main-thread call; the sanitizer builds check the thread.
  static Plugin& on_main(const clap_plugin_t* plugin, const char* call) {
    Plugin& p = self(plugin);
    p.roles_.expect_main(call);
    return p;
  }
  // Marks an audio-thread call; the sanitizer builds stop a second thread inside one.
  static ThreadRoles::AudioScope on_audio(const clap_plugin_t* plugin, const char* call) {
    return self(plugin).roles_.enter_audio(call);
  }

 private:
  friend MainThreadState* main_thread_state(const clap_plugin_t* plugin);

  // lifecycle (plugin.cpp)
  bool init();
  bool activate(double sample_rate);
  void deactivate();
  static const void* extension(const char* id);
  static const clap_plugin_audio_ports_t& audio_ports_extension();
  static const clap_plugin_note_ports_t& note_ports_extension();
  static const clap_plugin_latency_t& latency_extension();

  // audio (process.cpp)
  clap_process_status process(const clap_process_t* process) noexcept;
  void apply_input_event(Processor& processor, const clap_event_header_t& header) noexcept;
  // A failure text from the audio thread: counted, and written to the host's log by
  // write_audio_log on the main thread, which the host is asked to call.
  void log_from_audio(const char* text) noexcept;
  void write_audio_log();

  // parameters (params.cpp)
  bool get_value(clap_id id, double* out);
  bool value_to_text(clap_id id, double value, char* buffer, std::uint32_t capacity);
  bool text_to_value(clap_id id, const char* text, double* out);
  void flush(const clap_input_events_t* in, const clap_output_events_t* out);
  static const clap_plugin_params_t& params_extension();

  // saved state (state_io.cpp)
  bool save_state(const clap_ostream_t* stream);
  bool load_state(const clap_istream_t* stream);
  static const clap_plugin_state_t& state_extension();

  // editor and timer (gui.cpp)
  void request_flush_if_waiting();
  void unregister_host_timer();
  void on_timer();
  bool set_parent(const clap_window_t* window);
  void register_host_timer();
  void close_editor();
  // Stores the zoom and gives it to the open window.
  void set_zoom(float zoom);
  WindowSize window_size() const;
  // The scale window sizes are given in: the host's when it gave one, otherwise that of the
  // open window's monitor (1 while no window is open).
  double size_scale() const;
  // Asks the host to resize when the open window took another monitor's scale.
  void tell_host_of_window_scale();
  // The faceplate's design size (fixed for the life of the editor state, read at init).
  std::pair<float, float> design_size() const { return {main_->design_width, main_->design_height}; }
  static Plugin* ready(const clap_plugin_t* plugin);
  struct GuiCalls;  // the host's gui calls (gui.cpp)
  static const clap_plugin_gui_t& gui_extension();
  static const clap_plugin_timer_support_t& timer_extension();

  std::span<const ParamSpec> table() const { return product_.params(); }
  void report(std::string_view detail) const;

  const ProductDescription& product_;
  const clap_host_t* host_;
  std::shared_ptr<SharedState> shared_ = std::make_shared<SharedState>();
  std::unique_ptr<MainThreadState> main_;
  std::unique_ptr<Processor> processor_;
  ThreadRoles roles_;  // the creating thread is the main thread
  AudioThreadLog audio_log_;
  clap_plugin_t clap_{};
};

// Runs a host call; an allocation failure inside answers `fallback` instead of
// unwinding into the host.
template <typename R, typename F>
R guarded(R fallback, F&& call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return fallback;
  }
}

template <typename F>
void guarded_void(F&& call) noexcept {
  try {
    call();
  } catch (const std::bad_alloc&) {
  }
}

inline constexpr const char* BUSY_TEXT = "editor state is busy";

}  // namespace mosswork
