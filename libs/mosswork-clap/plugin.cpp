// The instance's lifecycle (init, activate, deactivate, destroy), its ports and
// the extension table.

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "mosswork-clap/appdata.h"
#include "mosswork-clap/entry.h"
#include "mosswork-clap/host.h"
#include "mosswork-clap/instance.h"

namespace mosswork {
namespace {

// to_chars writes the shortest text that reads back as the same double, so 44100.0 becomes
// "44100"; the string runs from the buffer to result.ptr.
std::string number_text(double value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// The user's preset store: a folder under APPDATA, or memory when there is none.
std::unique_ptr<PresetStore> user_preset_store(const clap_plugin_descriptor_t& descriptor) {
  if (auto folder = user_presets_folder(read_appdata(), descriptor.vendor, descriptor.name)) {
    return std::make_unique<FolderPresetStore>(std::move(*folder));
  }
  return std::make_unique<MemoryPresetStore>();
}

}  // namespace

// plugin_data points back at this Plugin, which is how self(p) and on_main(p, ...) find the
// instance; each callback passes a label naming the CLAP call it serves.
Plugin::Plugin(const ProductDescription& product, const clap_host_t* host) : product_(product), host_(host) {
  clap_.desc = &product_.descriptor;
  clap_.plugin_data = this;
  clap_.init = [](const clap_plugin_t* p) { return on_main(p, "init").init(); };
  // Deletes the instance create_plugin made with new; the destructor deactivates it and closes the
  // editor first.
  clap_.destroy = [](const clap_plugin_t* p) { delete &on_main(p, "destroy"); };
  // The host's minimum and maximum frame counts are ignored; only the sample rate reaches
  // activate.
  clap_.activate = [](const clap_plugin_t* p, double rate, std::uint32_t, std::uint32_t) {
    return on_main(p, "activate").activate(rate);
  };
  clap_.deactivate = [](const clap_plugin_t* p) { on_main(p, "deactivate").deactivate(); };
  clap_.start_processing = [](const clap_plugin_t* p) {
    const auto audio = on_audio(p, "start_processing");
    self(p).shared_->processing.store(1, std::memory_order_relaxed);
    return true;
  };
  clap_.stop_processing = [](const clap_plugin_t* p) {
    const auto audio = on_audio(p, "stop_processing");
    self(p).shared_->processing.store(0, std::memory_order_relaxed);
  };
  clap_.reset = [](const clap_plugin_t* p) {
    const auto audio = on_audio(p, "reset");
    Plugin& plugin = self(p);
    // Reset before activate or after deactivate finds no processor and does nothing.
    if (plugin.processor_) plugin.processor_->engine->reset();
  };
  clap_.process = [](const clap_plugin_t* p, const clap_process_t* process) {
    const auto audio = on_audio(p, "process");
    return self(p).process(process);
  };
  clap_.get_extension = [](const clap_plugin_t*, const char* id) { return extension(id); };
  // The host's answer to a callback request: what the audio thread had to log.
  clap_.on_main_thread = [](const clap_plugin_t* p) {
    guarded_void([&] { on_main(p, "on_main_thread").write_audio_log(); });
  };
}

// deactivate runs first because it needs main_ to take the Link back (it returns early without
// one); the editor and host timer are closed before the main-thread state they live in is freed.
Plugin::~Plugin() {
  if (processor_) deactivate();
  if (main_) {
    close_editor();
    unregister_host_timer();
    main_.reset();
  }
}

void Plugin::report(std::string_view detail) const { report_detail(product_.descriptor.id, detail); }

bool Plugin::init() {
  // A second init keeps the existing state and reports success.
  if (main_) return true;
  try {
    auto id_map = validate_param_table(table());
    if (!id_map) {
      report(id_map.error());
      host_log(host_, "invalid parameter table (details on stderr)");
      return false;
    }
    shared_->id_map = std::move(*id_map);

    std::vector<float> defaults;
    defaults.reserve(table().size());
    for (const ParamSpec& row : table()) defaults.push_back(row.default_value);
    // The bridge starts from each row's default value; its GUI end goes to the editor and its
    // audio end into the Link.
    BridgeEndpoints ends = new_bridge(defaults, table().size(), 1024, 0);
    EditorState editor = product_.build_editor(std::move(ends.gui));
    editor.set_presets(user_preset_store(product_.descriptor),
                       product_.factory_presets ? product_.factory_presets() : std::span<const FactoryPreset>());
    editor.product = ProductInfo{product_.descriptor.name, product_.descriptor.version};
    for (const EditorService install : product_.editor_services) install(editor);

    auto main = std::make_unique<MainThreadState>();
    main->design_width = editor.design_width();
    main->design_height = editor.design_height();
    main->editor = make_shared_cell<EditorState>(std::move(editor));
    main->link.emplace(new_link(std::move(ends.audio)));
    main->host = host_;
    main->shared = shared_;
    main->window_shell = &platform_window_shell;
    // main_ is set only after every step succeeded, so a bad_alloc anywhere above leaves the
    // instance uninitialised, with main_ still null, and a later init starts again.
    main_ = std::move(main);
    return true;
  } catch (const std::bad_alloc&) {
    host_log(host_, "out of memory");
    return false;
  }
}

bool Plugin::activate(double sample_rate) {
  if (!main_) return false;
  // An absent Link means a Processor already holds it, that is, the instance is active.
  if (!main_->link) {
    host_log(host_, "activated twice");
    return false;
  }
  if (!accepts_sample_rate(product_, sample_rate)) {
    // For example 22050 against a range of 44100 to 192000 reports "sample rate 22050 Hz is
    // outside 44100 to 192000 Hz".
    report("sample rate " + number_text(sample_rate) + " Hz is outside " + number_text(product_.min_sample_rate) +
           " to " + number_text(product_.max_sample_rate) + " Hz");
    host_log(host_, "unsupported sample rate");
    return false;
  }
  try {
    // build_engine may throw bad_alloc; the catch below then fails activation with the Link still
    // in main_.
    std::unique_ptr<AudioEngine> built = product_.build_engine(static_cast<float>(sample_rate));
    // The allocation comes before the Link moves, so a failure leaves the Link where it was.
    std::unique_ptr<Processor> processor(new Processor{std::move(built), std::move(*main_->link), shared_});
    // The moved-from optional is emptied so an absent main_->link marks the instance active.
    main_->link.reset();
    AudioEngine& engine = *processor->engine;
    const AudioEndpoint& audio = processor->link.audio();
    // The new engine takes each parameter's value from the Link's audio end before its reset and
    // the settings replay, so its first block starts from the values the instance holds now.
    for (std::uint32_t i = 0; i < table().size(); ++i) engine.apply_param(i, audio.current_value(i));
    engine.reset();
    replay_settings(processor->link, engine);
    // processor_ is set last; its presence is what reset, process and flush test for the active
    // state.
    processor_ = std::move(processor);
    return true;
  } catch (const std::bad_alloc&) {
    host_log(host_, "out of memory");
    return false;
  }
}

// Returns the Link to the main-thread state and frees the engine with the Processor; inactive or
// uninitialised instances are left as they are.
void Plugin::deactivate() {
  if (!processor_ || !main_) return;
  main_->link.emplace(std::move(processor_->link));
  processor_.reset();
}

const clap_plugin_audio_ports_t& Plugin::audio_ports_extension() {
  static constexpr clap_plugin_audio_ports_t ext{
      [](const clap_plugin_t*, bool is_input) -> std::uint32_t { return is_input ? 0 : 1; },
      [](const clap_plugin_t*, std::uint32_t index, bool is_input, clap_audio_port_info_t* info) {
        // The single output port is stereo, marked main and with no in-place input pair; the
        // 5-byte copy includes the name's terminator.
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
  return ext;
}

const clap_plugin_note_ports_t& Plugin::note_ports_extension() {
  static constexpr clap_plugin_note_ports_t ext{
      [](const clap_plugin_t*, bool is_input) -> std::uint32_t { return is_input ? 1 : 0; },
      [](const clap_plugin_t*, std::uint32_t index, bool is_input, clap_note_port_info_t* info) {
        // One input note port that takes both CLAP and MIDI note events, preferring CLAP's.
        if (info == nullptr || !is_input || index != 0) return false;
        std::memset(info, 0, sizeof *info);
        info->id = 0;
        info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
        info->preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
        std::memcpy(info->name, "notes", 6);
        return true;
      },
  };
  return ext;
}

const clap_plugin_latency_t& Plugin::latency_extension() {
  static constexpr clap_plugin_latency_t ext{[](const clap_plugin_t*) -> std::uint32_t { return 0; }};
  return ext;
}

// A null or unknown id gives null; the names are matched as whole strings.
const void* Plugin::extension(const char* id) {
  if (id == nullptr) return nullptr;
  const std::string_view name(id);
  if (name == CLAP_EXT_GUI) return &gui_extension();
  if (name == CLAP_EXT_STATE) return &state_extension();
  if (name == CLAP_EXT_PARAMS) return &params_extension();
  if (name == CLAP_EXT_NOTE_PORTS) return &note_ports_extension();
  if (name == CLAP_EXT_AUDIO_PORTS) return &audio_ports_extension();
  if (name == CLAP_EXT_LATENCY) return &latency_extension();
  if (name == CLAP_EXT_TIMER_SUPPORT) return &timer_extension();
  return nullptr;
}

const clap_plugin_t* create_plugin(const ProductDescription& product, const clap_host_t* host, const char* id) {
  // A null host, null id or an id other than the product's gives no instance; the host owns the
  // returned pointer until it calls destroy.
  if (host == nullptr || id == nullptr || std::strcmp(id, product.descriptor.id) != 0) return nullptr;
  try {
    return (new Plugin(product, host))->clap();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// Null for a null plugin, and null until init has succeeded.
MainThreadState* main_thread_state(const clap_plugin_t* plugin) {
  return plugin != nullptr ? Plugin::self(plugin).main_.get() : nullptr;
}

}  // namespace mosswork
