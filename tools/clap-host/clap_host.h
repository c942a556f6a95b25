#pragma once

// A headless CLAP host for tests and tools: loads a .clap module by path, creates a
// plug-in through its factory and drives it (init, extensions, parameters, state,
// activation, processing, destroy), recording every call the plug-in makes back.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clap-abi/clap/clap.h"
#include "tools/shared-library/shared_library.h"

namespace mosswork::clap_host {

// A loaded module and its entry record. The entry is not initialised here: call
// init/deinit (or use an Instance, which needs an initialised entry).
class Module {
 public:
  // Loads the module at path (UTF-8) and finds its "clap_entry" export.
  static std::expected<std::unique_ptr<Module>, std::string> load(const std::string& path);
  ~Module();
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const clap_plugin_entry_t& entry() const { return *entry_; }
  const std::string& path() const { return path_; }

  bool init() const { return entry_->init(path_.c_str()); }
  void deinit() const { entry_->deinit(); }
  const void* get_factory(const char* id) const { return entry_->get_factory(id); }
  const clap_plugin_factory_t* plugin_factory() const {
    return static_cast<const clap_plugin_factory_t*>(get_factory(CLAP_PLUGIN_FACTORY_ID));
  }

 private:
  Module(SharedLibrary library, const clap_plugin_entry_t* entry, std::string path)
      : library_(std::move(library)), entry_(entry), path_(std::move(path)) {}
  SharedLibrary library_;
  const clap_plugin_entry_t* entry_;
  std::string path_;
};

struct LogLine {
  clap_log_severity severity;
  std::string text;
};

// The host side: a clap_host_t record whose extensions record what the plug-in asks for.
// Each host extension can be withheld to see how the plug-in copes without it.
class Host {
 public:
  struct Options {
    bool log = true;
    bool params = true;
    bool gui = true;
    bool timer_support = true;
    bool accept_resize = true;
    bool accept_timer = true;
  };

  Host() : Host(Options{}) {}
  explicit Host(Options options);
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  const clap_host_t* clap() const { return &host_; }
  Options& options() { return options_; }

  // What the plug-in did to its host.
  std::vector<LogLine> log;
  std::vector<std::uint32_t> rescans;
  std::vector<std::pair<clap_id, std::uint32_t>> clears;
  int flush_requests = 0;
  int restart_requests = 0;
  int process_requests = 0;
  int callback_requests = 0;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> resize_requests;
  std::vector<std::uint32_t> timer_periods;    // register_timer calls, in order
  std::vector<clap_id> registered_timers;      // timers registered and not yet unregistered
  std::vector<clap_id> unregistered_timers;    // unregister_timer calls, in order
  std::vector<std::string> extension_queries;  // every get_extension id, in order

  // The log texts, one per call.
  std::vector<std::string> log_texts() const;
  void clear_records();

 private:
  static const Host& self(const clap_host_t* host);
  static Host& mut(const clap_host_t* host);

  Options options_;
  clap_host_t host_{};
  clap_id next_timer_ = 1;
  clap_host_log_t log_ext_{};
  clap_host_params_t params_ext_{};
  clap_host_gui_t gui_ext_{};
  clap_host_timer_support_t timer_ext_{};
};

// Input events for a process or flush call, kept in time order of insertion.
class InputEvents {
 public:
  InputEvents();
  InputEvents(const InputEvents&) = delete;
  InputEvents& operator=(const InputEvents&) = delete;

  void param_value(std::uint32_t time, clap_id id, double value);
  void note_on(std::uint32_t time, std::int16_t key, double velocity, std::int16_t channel = 0);
  void note_off(std::uint32_t time, std::int16_t key, double velocity = 0.0, std::int16_t channel = 0);
  void midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
  // Any event record (its header's size says how many bytes to copy).
  void push(const clap_event_header_t& event);

  std::uint32_t size() const { return static_cast<std::uint32_t>(offsets_.size()); }
  const clap_input_events_t* clap() const { return &list_; }

 private:
  std::vector<std::uint64_t> storage_;  // 8-byte aligned event bytes
  std::vector<std::size_t> offsets_;    // in bytes
  clap_input_events_t list_{};
};

// Output events the plug-in pushes, copied as they come.
class OutputEvents {
 public:
  OutputEvents();
  OutputEvents(const OutputEvents&) = delete;
  OutputEvents& operator=(const OutputEvents&) = delete;

  const clap_output_events_t* clap() const { return &list_; }
  std::size_t size() const { return events_.size(); }
  const clap_event_header_t& at(std::size_t i) const {
    return *reinterpret_cast<const clap_event_header_t*>(events_[i].data());
  }
  void clear() { events_.clear(); }
  // Once the limit is reached try_push answers false.
  void set_capacity(std::size_t capacity) { capacity_ = capacity; }

 private:
  std::vector<std::vector<std::uint64_t>> events_;
  std::size_t capacity_ = static_cast<std::size_t>(-1);
  clap_output_events_t list_{};
};

// A plug-in instance created through the factory of an initialised module entry.
class Instance {
 public:
  // create_plugin with the given id (the first descriptor's id when empty); nothing on refusal.
  static std::unique_ptr<Instance> create(const Module& module, Host& host, std::string_view plugin_id = {});
  ~Instance();  // destroys the plug-in
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const clap_plugin_t* plugin() const { return plugin_; }
  const clap_plugin_descriptor_t* descriptor() const { return plugin_->desc; }

  bool init() { return plugin_->init(plugin_); }
  bool activate(double sample_rate, std::uint32_t min_frames = 1, std::uint32_t max_frames = 4096) {
    return plugin_->activate(plugin_, sample_rate, min_frames, max_frames);
  }
  void deactivate() { plugin_->deactivate(plugin_); }
  bool start_processing() { return plugin_->start_processing(plugin_); }
  void stop_processing() { plugin_->stop_processing(plugin_); }
  void reset() { plugin_->reset(plugin_); }
  const void* extension(const char* id) const { return plugin_->get_extension(plugin_, id); }

  template <typename Ext>
  const Ext* ext(const char* id) const {
    return static_cast<const Ext*>(extension(id));
  }
  const clap_plugin_params_t* params() const { return ext<clap_plugin_params_t>(CLAP_EXT_PARAMS); }
  const clap_plugin_state_t* state() const { return ext<clap_plugin_state_t>(CLAP_EXT_STATE); }
  const clap_plugin_gui_t* gui() const { return ext<clap_plugin_gui_t>(CLAP_EXT_GUI); }
  const clap_plugin_timer_support_t* timer_support() const {
    return ext<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
  }

  // Parameter helpers over the params extension.
  std::optional<double> get_value(clap_id id) const;
  std::optional<std::string> value_to_text(clap_id id, double value, std::uint32_t capacity = 256) const;
  std::optional<double> text_to_value(clap_id id, const char* text) const;
  std::optional<clap_param_info_t> param_info(std::uint32_t index) const;
  void flush(const InputEvents& in, OutputEvents& out) const;

  // State save into bytes, writing through a stream that accepts at most chunk bytes per call;
  // nothing when save answers false.
  std::optional<std::vector<std::uint8_t>> save_state(std::size_t chunk = static_cast<std::size_t>(-1)) const;
  // Load from bytes through a stream that hands out at most chunk bytes per read.
  bool load_state(const std::vector<std::uint8_t>& bytes, std::size_t chunk = static_cast<std::size_t>(-1)) const;

  // One process call over a stereo 32-bit output of `frames` frames.
  struct Block {
    clap_process_status status = CLAP_PROCESS_ERROR;
    std::vector<float> left, right;
  };
  Block process(std::uint32_t frames, const InputEvents& in, OutputEvents& out, std::int64_t steady_time = -1,
                const clap_event_transport_t* transport = nullptr);
  // One process call over caller-made buffers (64-bit, mono, missing channels...).
  clap_process_status process_raw(std::uint32_t frames, clap_audio_buffer_t* outputs, std::uint32_t output_count,
                                  const InputEvents& in, OutputEvents& out);

 private:
  explicit Instance(const clap_plugin_t* plugin) : plugin_(plugin) {}
  const clap_plugin_t* plugin_;
};

}  // namespace mosswork::clap_host
