#include "mosswork-clap/plugin.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "mosswork-clap/state.h"
#include "mosswork-clap/zoom.h"
#include "product/params/param_table.h"
#include "support/convert.h"
#include "support/utf8.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace mosswork {
namespace {

constexpr const char* busy_text = "editor state is busy";

std::span<const ParamSpec> table() { return korvo::param_table(); }

// One detail line on the standard error stream: "{plug-in id}: {detail}".
void report_detail(std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", plugin_id, static_cast<int>(detail.size()), detail.data());
  std::fflush(stderr);
}

template <typename Ext>
const Ext* host_extension(const clap_host_t* host, const char* id) {
  if (host == nullptr || host->get_extension == nullptr) return nullptr;
  return static_cast<const Ext*>(host->get_extension(host, id));
}

// A failure text for the host's log (a host without "clap.log" does not get it).
void host_log(const clap_host_t* host, const char* text) {
  const auto* log = host_extension<clap_host_log_t>(host, CLAP_EXT_LOG);
  if (log != nullptr && log->log != nullptr) log->log(host, CLAP_LOG_ERROR, text);
}

void host_request_flush(const clap_host_t* host) {
  const auto* params = host_extension<clap_host_params_t>(host, CLAP_EXT_PARAMS);
  if (params != nullptr && params->request_flush != nullptr) params->request_flush(host);
}

void host_rescan_values(const clap_host_t* host) {
  const auto* params = host_extension<clap_host_params_t>(host, CLAP_EXT_PARAMS);
  if (params != nullptr && params->rescan != nullptr) params->rescan(host, CLAP_PARAM_RESCAN_VALUES);
}

std::string number_text(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// Sets flush-to-zero and denormals-are-zero for the life of the guard and
// restores the caller's control register on every exit.
class DenormalGuard {
 public:
  DenormalGuard() noexcept : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x8040u); }
  ~DenormalGuard() { _mm_setcsr(saved_); }
  DenormalGuard(const DenormalGuard&) = delete;
  DenormalGuard& operator=(const DenormalGuard&) = delete;

 private:
  unsigned int saved_;
};

class Plugin {
 public:
  explicit Plugin(const clap_host_t* host) : host_(host) {
    clap_.desc = &plugin_descriptor();
    clap_.plugin_data = this;
    clap_.init = [](const clap_plugin_t* p) { return self(p).init(); };
    clap_.destroy = [](const clap_plugin_t* p) { delete &self(p); };
    clap_.activate = [](const clap_plugin_t* p, double rate, std::uint32_t, std::uint32_t) {
      return self(p).activate(rate);
    };
    clap_.deactivate = [](const clap_plugin_t* p) { self(p).deactivate(); };
    clap_.start_processing = [](const clap_plugin_t* p) {
      self(p).shared_->processing.store(1, std::memory_order_relaxed);
      return true;
    };
    clap_.stop_processing = [](const clap_plugin_t* p) {
      self(p).shared_->processing.store(0, std::memory_order_relaxed);
    };
    clap_.reset = [](const clap_plugin_t* p) {
      Plugin& plugin = self(p);
      if (plugin.processor_) plugin.processor_->engine->reset();
    };
    clap_.process = [](const clap_plugin_t* p, const clap_process_t* process) { return self(p).process(process); };
    clap_.get_extension = [](const clap_plugin_t*, const char* id) { return extension(id); };
    clap_.on_main_thread = [](const clap_plugin_t*) {};
  }

  ~Plugin() {
    if (processor_) deactivate();
    if (main_) {
      unregister_host_timer();
      main_.reset();
    }
  }

  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  const clap_plugin_t* clap() const { return &clap_; }

  static Plugin& self(const clap_plugin_t* plugin) { return *static_cast<Plugin*>(plugin->plugin_data); }

  // ---- lifecycle ----

  bool init() {
    if (main_) return true;
    try {
      auto id_map = validate_param_table(table());
      if (!id_map) {
        report_detail(id_map.error());
        host_log(host_, "invalid parameter table (details on stderr)");
        return false;
      }
      shared_->id_map = std::move(*id_map);

      std::vector<float> defaults;
      defaults.reserve(table().size());
      for (const ParamSpec& row : table()) defaults.push_back(row.default_value);
      BridgeEndpoints ends = new_bridge(defaults, table().size(), 1024, 0);
      EditorState editor = build_editor(std::move(ends.gui));

      std::unique_ptr<PresetStore> store;
      if (auto folder = user_presets_folder(read_appdata())) {
        store = std::make_unique<FolderPresetStore>(std::move(*folder));
      } else {
        store = std::make_unique<MemoryPresetStore>();
      }
      // The built-in preset table joins here once the factory presets exist.
      editor.set_presets(std::move(store), {});

      auto main = std::make_unique<MainThreadState>();
      main->design_width = editor.design_width();
      main->design_height = editor.design_height();
      main->editor = make_shared_cell<EditorState>(std::move(editor));
      main->link.emplace(new_link(std::move(ends.audio)));
      main->host = host_;
      main->shared = shared_;
      main_ = std::move(main);
      return true;
    } catch (const std::bad_alloc&) {
      host_log(host_, "out of memory");
      return false;
    }
  }

  bool activate(double sample_rate) {
    if (!main_) return false;
    if (!main_->link) {
      host_log(host_, "activated twice");
      return false;
    }
    if (!(sample_rate >= min_sample_rate && sample_rate <= max_sample_rate)) {
      report_detail("sample rate " + number_text(sample_rate) + " Hz is outside " + number_text(min_sample_rate) +
                    " to " + number_text(max_sample_rate) + " Hz");
      host_log(host_, "unsupported sample rate");
      return false;
    }
    try {
      std::unique_ptr<AudioEngine> built = build_engine(static_cast<float>(sample_rate));
      // The allocation comes before the Link moves, so a failure leaves the Link where it was.
      std::unique_ptr<Processor> processor(new Processor{std::move(built), std::move(*main_->link), shared_});
      main_->link.reset();
      AudioEngine& engine = *processor->engine;
      const AudioEndpoint& audio = processor->link.audio();
      for (std::uint32_t i = 0; i < table().size(); ++i) engine.apply_param(i, audio.current_value(i));
      engine.reset();
      replay_settings(processor->link, engine);
      processor_ = std::move(processor);
      return true;
    } catch (const std::bad_alloc&) {
      host_log(host_, "out of memory");
      return false;
    }
  }

  void deactivate() {
    if (!processor_ || !main_) return;
    main_->link.emplace(std::move(processor_->link));
    processor_.reset();
  }

  // ---- audio road ----

  // A batch's event on the audio side: engine events to the engine, parameter
  // values to the engine and to the host mirror.
  void apply_input_event(Processor& processor, const clap_event_header_t& header) noexcept {
    const EngineEvent event = convert_event(header);
    if (event.kind != EngineEventKind::none) {
      processor.engine->handle_event(event);
    } else if (const auto param = read_param_event(header, shared_->id_map, table())) {
      processor.engine->apply_param(param->first, param->second);
      processor.link.audio().set_host_value(param->first, param->second);
    }
  }

  clap_process_status process(const clap_process_t* process) noexcept {
    DenormalGuard denormals;
    if (!processor_ || process == nullptr) return CLAP_PROCESS_ERROR;
    Processor& processor = *processor_;
    sync_link(processor.link, table(), process->out_events, *processor.engine);

    Transport transport;
    if (const clap_event_transport_t* t = process->transport) {
      if ((t->flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite(t->tempo) && t->tempo > 0.0) {
        transport.tempo = t->tempo;
      }
      transport.playing = (t->flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
      if ((t->flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0) {
        transport.beats = static_cast<double>(t->song_pos_beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
      }
    }
    processor.engine->apply_transport(transport);

    const clap_input_events_t* in = process->in_events;
    const std::uint32_t event_count = in != nullptr ? in->size(in) : 0;
    if (process->audio_outputs_count == 0 && process->audio_inputs_count == 0) {
      for (std::uint32_t i = 0; i < event_count; ++i) {
        if (const clap_event_header_t* e = in->get(in, i)) apply_input_event(processor, *e);
      }
      return CLAP_PROCESS_CONTINUE;
    }

    float* channels[2] = {nullptr, nullptr};
    std::uint32_t channel_count = 0;
    if (process->audio_outputs_count > 0 && process->audio_outputs != nullptr) {
      const clap_audio_buffer_t& out = process->audio_outputs[0];
      if (out.data32 == nullptr && out.data64 != nullptr) {
        host_log(host_, "expected f32 audio");
        return CLAP_PROCESS_ERROR;
      }
      channel_count = std::min<std::uint32_t>(out.channel_count, 2);
      if (channel_count > 0 && out.data32 == nullptr) {
        host_log(host_, "missing audio buffer");
        return CLAP_PROCESS_ERROR;
      }
      for (std::uint32_t c = 0; c < channel_count; ++c) {
        channels[c] = out.data32[c];
        if (channels[c] == nullptr) {
          host_log(host_, "missing audio buffer");
          return CLAP_PROCESS_ERROR;
        }
      }
    }
    const std::uint32_t frames = process->frames_count;
    // Output starts as its paired input when there is one, otherwise silence.
    const clap_audio_buffer_t* input =
        process->audio_inputs_count > 0 && process->audio_inputs != nullptr ? &process->audio_inputs[0] : nullptr;
    for (std::uint32_t c = 0; c < channel_count; ++c) {
      const float* source = input != nullptr && input->data32 != nullptr && c < input->channel_count
                                ? input->data32[c]
                                : nullptr;
      if (source != nullptr && source != channels[c]) {
        std::memmove(channels[c], source, sizeof(float) * frames);
      } else {
        std::fill(channels[c], channels[c] + frames, 0.0f);
      }
    }

    auto render = [&](std::uint32_t start, std::uint32_t end) {
      start = std::min(start, frames);
      end = std::min(end, frames);
      if (start < end && channel_count > 0) processor.engine->render_block(channels, channel_count, start, end);
    };
    std::uint32_t i = 0;
    std::uint32_t position = 0;
    while (i < event_count) {
      const clap_event_header_t* first = in->get(in, i);
      // An event listed after a later one (a list out of time order) takes effect
      // at the current frame, so no frame is rendered twice.
      const std::uint32_t time = first != nullptr ? std::max(first->time, position) : position;
      if (i == 0 && time != 0) render(0, time);
      std::uint32_t j = i;
      for (; j < event_count; ++j) {
        const clap_event_header_t* e = in->get(in, j);
        if (e == nullptr) continue;
        if (e->time > time) break;
        apply_input_event(processor, *e);
      }
      const clap_event_header_t* next = j < event_count ? in->get(in, j) : nullptr;
      const std::uint32_t end = next != nullptr ? next->time : frames;
      render(time, end);
      position = end;
      i = j;
    }
    if (event_count == 0) render(0, frames);

    publish_telemetry(processor.link.audio().telemetry(), *processor.engine, channels, channel_count,
                      channel_count > 0 ? frames : 0);
    return CLAP_PROCESS_CONTINUE;
  }

  // ---- params ----

  bool get_value(clap_id id, double* out) {
    if (!main_ || out == nullptr) return false;
    const auto index = param_index_of(shared_->id_map, id);
    if (!index) return false;
    if (auto editor = main_->editor->try_borrow()) (*editor)->pull_host_changes();
    auto editor = main_->editor->try_borrow();
    if (!editor) return false;
    *out = static_cast<double>((*editor)->model().value(*index));
    return true;
  }

  bool value_to_text(clap_id id, double value, char* buffer, std::uint32_t capacity) {
    if (!main_ || buffer == nullptr || capacity == 0) return false;
    const auto index = param_index_of(shared_->id_map, id);
    if (!index) return false;
    const std::string text = table()[*index].format_value(narrow(value));
    const std::string_view cut = utf8::truncate(text, capacity - 1);
    std::memcpy(buffer, cut.data(), cut.size());
    buffer[cut.size()] = '\0';
    return true;
  }

  bool text_to_value(clap_id id, const char* text, double* out) {
    if (!main_) return false;
    if (id == CLAP_INVALID_ID) {
      host_log(host_, "Invalid param_id");
      return false;
    }
    const auto index = param_index_of(shared_->id_map, id);
    if (!index || text == nullptr || out == nullptr) return false;
    const std::string_view view(text);
    if (!utf8::is_valid(view)) return false;
    const std::optional<float> value = table()[*index].parse_value(view);
    if (!value) return false;
    *out = static_cast<double>(*value);
    return true;
  }

  void flush(const clap_input_events_t* in, const clap_output_events_t* out) {
    const std::uint32_t count = in != nullptr ? in->size(in) : 0;
    if (processor_) {
      Processor& processor = *processor_;
      sync_link(processor.link, table(), out, *processor.engine);
      for (std::uint32_t i = 0; i < count; ++i) {
        if (const clap_event_header_t* e = in->get(in, i)) apply_input_event(processor, *e);
      }
      return;
    }
    if (!main_ || !main_->link) return;
    Link& link = *main_->link;
    sync_link_inactive(link, table(), out);
    for (std::uint32_t i = 0; i < count; ++i) {
      const clap_event_header_t* e = in->get(in, i);
      if (e == nullptr) continue;
      if (const auto param = read_param_event(*e, shared_->id_map, table())) {
        link.audio().set_host_value(param->first, param->second);
      }
    }
    if (auto editor = main_->editor->try_borrow()) (*editor)->pull_host_changes();
  }

  // ---- state ----

  bool save_state(const clap_ostream_t* stream) {
    if (!main_ || stream == nullptr) return false;
    if (auto editor = main_->editor->try_borrow()) (*editor)->pull_host_changes();
    std::vector<std::uint8_t> blob;
    {
      auto editor = main_->editor->try_borrow();
      if (!editor) {
        host_log(host_, busy_text);
        return false;
      }
      std::vector<StatePair> pairs;
      for (auto& [key, value] : (*editor)->save_state_keys()) pairs.push_back({std::move(key), std::move(value)});
      std::vector<std::uint32_t> ids;
      ids.reserve(table().size());
      for (const ParamSpec& row : table()) ids.push_back(row.id);
      blob = encode_state(ids, (*editor)->model().values(), main_->zoom, pairs);
    }
    std::size_t written = 0;
    while (written < blob.size()) {
      const std::int64_t n = stream->write(stream, blob.data() + written, blob.size() - written);
      if (n <= 0 || static_cast<std::uint64_t>(n) > blob.size() - written) {
        host_log(host_, "could not write state");
        return false;
      }
      written += static_cast<std::size_t>(n);
    }
    return true;
  }

  bool load_state(const clap_istream_t* stream) {
    if (!main_ || stream == nullptr) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[16384];
    for (;;) {
      const std::int64_t n = stream->read(stream, chunk, sizeof chunk);
      if (n == 0) break;
      if (n < 0 || static_cast<std::uint64_t>(n) > sizeof chunk) {
        host_log(host_, "could not read state");
        return false;
      }
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
    const ParamIdMap& id_map = shared_->id_map;
    auto parsed = parse_state(bytes, [&id_map](std::uint32_t id) { return param_index_of(id_map, id); });
    if (!parsed) {
      report_detail(parsed.error().text());
      host_log(host_, "invalid state (details on stderr)");
      return false;
    }
    {
      auto editor = main_->editor->try_borrow();
      if (!editor) {
        host_log(host_, busy_text);
        return false;
      }
      (*editor)->pull_host_changes();
      (*editor)->apply_values(parsed->entries);
      std::vector<EditorKey> keys;
      keys.reserve(parsed->pairs.size());
      for (auto& pair : parsed->pairs) keys.emplace_back(std::move(pair.key), std::move(pair.value));
      (*editor)->restore_state_keys(keys);
    }
    host_rescan_values(host_);
    // No editor window is ever open here, so a stored zoom is taken as it is.
    if (parsed->zoom && *parsed->zoom != main_->zoom) main_->zoom = *parsed->zoom;
    request_flush_if_waiting();
    return true;
  }

  // ---- editor and timer ----

  // Takes the editor's edits-waiting flag; asks the host for a flush when it was
  // set and no process call will carry the edits.
  void request_flush_if_waiting() {
    auto editor = main_->editor->try_borrow();
    if (!editor) return;
    const bool waiting = (*editor)->take_edits_waiting();
    editor.reset();
    if (waiting && shared_->processing.load(std::memory_order_relaxed) == 0) host_request_flush(host_);
  }

  void unregister_host_timer() {
    if (!main_ || !main_->host_timer) return;
    const HostTimer timer = *main_->host_timer;
    main_->host_timer.reset();
    if (timer.ext != nullptr && timer.ext->unregister_timer != nullptr) timer.ext->unregister_timer(timer.host, timer.id);
  }

  void on_timer() {
    if (!main_) return;
    if (auto editor = main_->editor->try_borrow()) (*editor)->pull_host_changes();
    request_flush_if_waiting();
  }

  WindowSize window_size() {
    auto [w, h] = design_size();
    return window_size_for_zoom(w, h, main_->zoom, main_->host_scale);
  }

  // The faceplate's design size (fixed for the life of the editor state, read at init).
  std::pair<float, float> design_size() const { return {main_->design_width, main_->design_height}; }

  const clap_host_t* host_;
  std::shared_ptr<SharedState> shared_ = std::make_shared<SharedState>();
  std::unique_ptr<MainThreadState> main_;
  std::unique_ptr<Processor> processor_;

 private:
  static float narrow(double value) noexcept {
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    constexpr double top = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -top, top));
  }

  static const void* extension(const char* id);

  clap_plugin_t clap_{};
};

Plugin* ready(const clap_plugin_t* plugin) {
  Plugin& p = Plugin::self(plugin);
  return p.main_ ? &p : nullptr;
}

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

bool is_win32_embedded(const char* api, bool floating) {
  return api != nullptr && std::string_view(api) == CLAP_WINDOW_API_WIN32 && !floating;
}

const clap_plugin_params_t params_ext{
    [](const clap_plugin_t*) -> std::uint32_t { return static_cast<std::uint32_t>(table().size()); },
    [](const clap_plugin_t*, std::uint32_t index, clap_param_info_t* info) {
      if (info == nullptr || index >= table().size()) return false;
      const ParamSpec& row = table()[index];
      std::memset(info, 0, sizeof *info);
      info->id = row.id;
      info->flags = param_flags(row);
      info->cookie = nullptr;
      const std::string_view name = utf8::truncate(row.name, CLAP_NAME_SIZE - 1);
      std::memcpy(info->name, name.data(), name.size());
      info->min_value = row.min;
      info->max_value = row.max;
      info->default_value = row.default_value;
      return true;
    },
    [](const clap_plugin_t* p, clap_id id, double* out) {
      return guarded(false, [&] { return Plugin::self(p).get_value(id, out); });
    },
    [](const clap_plugin_t* p, clap_id id, double value, char* buffer, std::uint32_t capacity) {
      return guarded(false, [&] { return Plugin::self(p).value_to_text(id, value, buffer, capacity); });
    },
    [](const clap_plugin_t* p, clap_id id, const char* text, double* out) {
      return guarded(false, [&] { return Plugin::self(p).text_to_value(id, text, out); });
    },
    [](const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out) {
      guarded_void([&] { Plugin::self(p).flush(in, out); });
    },
};

const clap_plugin_state_t state_ext{
    [](const clap_plugin_t* p, const clap_ostream_t* stream) {
      return guarded(false, [&] { return Plugin::self(p).save_state(stream); });
    },
    [](const clap_plugin_t* p, const clap_istream_t* stream) {
      return guarded(false, [&] { return Plugin::self(p).load_state(stream); });
    },
};

const clap_plugin_audio_ports_t audio_ports_ext{
    [](const clap_plugin_t*, bool is_input) -> std::uint32_t { return is_input ? 0 : 1; },
    [](const clap_plugin_t*, std::uint32_t index, bool is_input, clap_audio_port_info_t* info) {
      if (info == nullptr || is_input || index != 0) return false;
      std::memset(info, 0, sizeof *info);
      info->id = 0;
      std::memcpy(info->name, "main", 5);
      info->flags = CLAP_AUDIO_PORT_IS_MAIN;
      info->channel_count = 2;
      info->port_type = CLAP_PORT_STEREO;
      info->in_place_pair = CLAP_INVALID_ID;
      return true;
    },
};

const clap_plugin_note_ports_t note_ports_ext{
    [](const clap_plugin_t*, bool is_input) -> std::uint32_t { return is_input ? 1 : 0; },
    [](const clap_plugin_t*, std::uint32_t index, bool is_input, clap_note_port_info_t* info) {
      if (info == nullptr || !is_input || index != 0) return false;
      std::memset(info, 0, sizeof *info);
      info->id = 0;
      info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
      info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
      std::memcpy(info->name, "notes", 6);
      return true;
    },
};

const clap_plugin_latency_t latency_ext{[](const clap_plugin_t*) -> std::uint32_t { return 0; }};

const clap_plugin_timer_support_t timer_ext{
    [](const clap_plugin_t* p, clap_id) { guarded_void([&] { Plugin::self(p).on_timer(); }); }};

const clap_plugin_gui_t gui_ext{
    // is_api_supported
    [](const clap_plugin_t*, const char* api, bool floating) { return is_win32_embedded(api, floating); },
    // get_preferred_api
    [](const clap_plugin_t*, const char** api, bool* floating) {
      if (api != nullptr) *api = CLAP_WINDOW_API_WIN32;
      if (floating != nullptr) *floating = false;
      return true;
    },
    // create
    [](const clap_plugin_t*, const char* api, bool floating) { return is_win32_embedded(api, floating); },
    // destroy: the host timer goes, then the edits the editor left are flushed.
    [](const clap_plugin_t* p) {
      if (Plugin* plugin = ready(p)) {
        plugin->unregister_host_timer();
        plugin->request_flush_if_waiting();
      }
    },
    // set_scale: only a finite scale above 0 is taken.
    [](const clap_plugin_t* p, double scale) {
      Plugin* plugin = ready(p);
      if (plugin == nullptr || !(std::isfinite(scale) && scale > 0.0)) return false;
      plugin->main_->host_scale = scale;
      return true;
    },
    // get_size
    [](const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
      Plugin* plugin = ready(p);
      if (plugin == nullptr || width == nullptr || height == nullptr) return false;
      const WindowSize size = plugin->window_size();
      *width = size.width;
      *height = size.height;
      return true;
    },
    // can_resize
    [](const clap_plugin_t*) { return true; },
    // get_resize_hints
    [](const clap_plugin_t* p, clap_gui_resize_hints_t* hints) {
      Plugin* plugin = ready(p);
      if (plugin == nullptr || hints == nullptr) return false;
      const auto [w, h] = plugin->design_size();
      hints->can_resize_horizontally = true;
      hints->can_resize_vertically = true;
      hints->preserve_aspect_ratio = true;
      hints->aspect_ratio_width = saturating_round<std::uint32_t>(w);
      hints->aspect_ratio_height = saturating_round<std::uint32_t>(h);
      return true;
    },
    // adjust_size
    [](const clap_plugin_t* p, std::uint32_t* width, std::uint32_t* height) {
      Plugin* plugin = ready(p);
      if (plugin == nullptr || width == nullptr || height == nullptr) return false;
      const auto [w, h] = plugin->design_size();
      const ZoomFit fit = fit_zoom_to_size(w, h, plugin->main_->host_scale, *width, *height);
      *width = fit.size.width;
      *height = fit.size.height;
      return true;
    },
    // set_size
    [](const clap_plugin_t* p, std::uint32_t width, std::uint32_t height) {
      Plugin* plugin = ready(p);
      if (plugin == nullptr) return false;
      const auto [w, h] = plugin->design_size();
      plugin->main_->zoom = fit_zoom_to_size(w, h, plugin->main_->host_scale, width, height).zoom;
      return true;
    },
    // set_parent: this build has no editor window layer yet.
    [](const clap_plugin_t* p, const clap_window_t* window) {
      Plugin* plugin = ready(p);
      if (plugin == nullptr) return false;
      if (window == nullptr || window->api == nullptr || std::string_view(window->api) != CLAP_WINDOW_API_WIN32 ||
          window->win32 == nullptr) {
        host_log(plugin->host_, "host window has no usable handle");
        return false;
      }
      report_detail("could not open the editor: no editor window in this build");
      host_log(plugin->host_, "could not open the editor window");
      return false;
    },
    // set_transient
    [](const clap_plugin_t*, const clap_window_t*) { return false; },
    // suggest_title
    [](const clap_plugin_t* p, const char* title) {
      Plugin* plugin = ready(p);
      if (plugin != nullptr && (title == nullptr || !utf8::is_valid(title))) {
        host_log(plugin->host_, "window title is not valid UTF-8");
      }
    },
    // show, hide
    [](const clap_plugin_t*) { return true; },
    [](const clap_plugin_t*) { return true; },
};

const void* Plugin::extension(const char* id) {
  if (id == nullptr) return nullptr;
  const std::string_view name(id);
  if (name == CLAP_EXT_GUI) return &gui_ext;
  if (name == CLAP_EXT_STATE) return &state_ext;
  if (name == CLAP_EXT_PARAMS) return &params_ext;
  if (name == CLAP_EXT_NOTE_PORTS) return &note_ports_ext;
  if (name == CLAP_EXT_AUDIO_PORTS) return &audio_ports_ext;
  if (name == CLAP_EXT_LATENCY) return &latency_ext;
  if (name == CLAP_EXT_TIMER_SUPPORT) return &timer_ext;
  return nullptr;
}

constexpr const char* features[] = {CLAP_PLUGIN_FEATURE_INSTRUMENT, CLAP_PLUGIN_FEATURE_SYNTHESIZER,
                                    CLAP_PLUGIN_FEATURE_STEREO, nullptr};

const clap_plugin_descriptor_t descriptor{
    CLAP_VERSION_INIT, plugin_id, plugin_name, plugin_vendor, "", "", "", plugin_version, "", features,
};

}  // namespace

const clap_plugin_descriptor_t& plugin_descriptor() { return descriptor; }

const clap_plugin_t* create_plugin(const clap_host_t* host, const char* id) {
  if (host == nullptr || id == nullptr || std::strcmp(id, plugin_id) != 0) return nullptr;
  try {
    return (new Plugin(host))->clap();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

MainThreadState* main_thread_state(const clap_plugin_t* plugin) {
  return plugin != nullptr ? Plugin::self(plugin).main_.get() : nullptr;
}

std::optional<std::filesystem::path> user_presets_folder(const std::optional<std::filesystem::path>& appdata) {
  if (!appdata || appdata->empty() || !appdata->is_absolute()) return std::nullopt;
  return *appdata / "Tarvik Labs" / "korvo-7b" / "Presets";
}

std::optional<std::filesystem::path> read_appdata() {
#if defined(_WIN32)
  const DWORD needed = GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = GetEnvironmentVariableW(L"APPDATA", value.data(), needed);
  if (length == 0 || length >= needed) return std::nullopt;
  value.resize(length);
  return std::filesystem::path(value);
#else
  const char* value = std::getenv("APPDATA");
  if (value == nullptr) return std::nullopt;
  return std::filesystem::path(value);
#endif
}

EditorState build_editor(std::unique_ptr<GuiBridge> bridge) {
  Faceplate faceplate{1060.0f, 586.0f, {PageGroup{"main", std::vector<SkinFrame>(3), DesignRect{10.0f, 88.0f, 1040.0f, 488.0f}}}};
  return EditorState(table(), std::move(faceplate), std::move(bridge));
}

std::optional<std::pair<std::uint32_t, float>> read_param_event(const clap_event_header_t& event,
                                                                const ParamIdMap& id_map,
                                                                std::span<const ParamSpec> rows) noexcept {
  if (event.space_id != CLAP_CORE_EVENT_SPACE_ID || event.type != CLAP_EVENT_PARAM_VALUE ||
      event.size < sizeof(clap_event_param_value_t)) {
    return std::nullopt;
  }
  const auto& param = reinterpret_cast<const clap_event_param_value_t&>(event);
  if (param.param_id == CLAP_INVALID_ID || !std::isfinite(param.value)) return std::nullopt;
  const auto index = param_index_of(id_map, param.param_id);
  if (!index || *index >= rows.size()) return std::nullopt;
  constexpr double top = std::numeric_limits<float>::max();
  const float value = static_cast<float>(std::clamp(param.value, -top, top));
  return std::pair{*index, rows[*index].clamp_value(value)};
}

EngineEvent decode_midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept {
  EngineEvent e;
  if (status < 0x80) return e;
  const std::uint8_t channel = status & 0x0F;
  const std::uint8_t d1 = data1 & 0x7F;
  const std::uint8_t d2 = data2 & 0x7F;
  switch (status & 0xF0) {
    case 0x80:
      e.kind = EngineEventKind::note_off;
      e.b1 = channel;
      e.b2 = d1;
      e.value = static_cast<float>(d2) / 127.0f;
      return e;
    case 0x90:
      e.kind = d2 == 0 ? EngineEventKind::note_off : EngineEventKind::note_on;
      e.b1 = channel;
      e.b2 = d1;
      e.value = static_cast<float>(d2) / 127.0f;
      return e;
    case 0xE0: {
      const int v = d2 * 128 + d1;
      e.kind = EngineEventKind::pitch_bend;
      e.b1 = channel;
      e.b2 = d1;
      e.b3 = d2;
      e.value = d2 >= 64 ? static_cast<float>(v - 8192) / 8191.0f : static_cast<float>(v - 8192) / 8192.0f;
      return e;
    }
    default:
      e.kind = EngineEventKind::midi;
      e.b1 = status;
      e.b2 = data1;
      e.b3 = data2;
      e.status = status & 0xF0u;
      return e;
  }
}

EngineEvent convert_event(const clap_event_header_t& event) noexcept {
  if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return {};
  switch (event.type) {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE: {
      if (event.size < sizeof(clap_event_note_t)) return {};
      const auto& note = reinterpret_cast<const clap_event_note_t&>(event);
      if (note.port_index > 0 || note.channel < 0 || note.channel > 15 || note.key < 0 || note.key > 127) return {};
      EngineEvent e;
      e.kind = event.type == CLAP_EVENT_NOTE_ON ? EngineEventKind::note_on : EngineEventKind::note_off;
      e.b1 = static_cast<std::uint8_t>(note.channel);
      e.b2 = static_cast<std::uint8_t>(note.key);
      // A NaN velocity counts as 0.
      const double velocity = std::isnan(note.velocity) ? 0.0 : std::clamp(note.velocity, 0.0, 1.0);
      e.value = event.type == CLAP_EVENT_NOTE_CHOKE ? 0.0f : static_cast<float>(velocity);
      return e;
    }
    case CLAP_EVENT_MIDI: {
      if (event.size < sizeof(clap_event_midi_t)) return {};
      const auto& midi = reinterpret_cast<const clap_event_midi_t&>(event);
      if (midi.port_index != 0) return {};
      return decode_midi(midi.data[0], midi.data[1], midi.data[2]);
    }
    default:
      return {};
  }
}

}  // namespace mosswork
