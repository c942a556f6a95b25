/*
 * Implements the headless test host. Module wraps a shared library and its clap_entry export. Host
 * fills a clap_host_t whose callbacks find the Host through host_data and append every call to
 * public record fields. InputEvents and OutputEvents back the CLAP event-list records with
 * 8-byte-aligned copies reached through the list's ctx pointer. Instance wraps a plug-in made by
 * the module's factory. The callbacks are captureless lambdas, so all state travels through ctx or
 * host_data, which ties each object to its address.
 */
#include "clap_host.h"

#include <algorithm>
#include <cstring>

namespace mosswork::clap_host {

// ---- Module ---------------------------------------------------------------------------------

std::expected<std::unique_ptr<Module>, std::string> Module::load(const std::string& path) {
  // An open failure's message is passed through unchanged.
  auto library = SharedLibrary::open(path);
  if (!library) return std::unexpected(library.error());
  const auto* entry = static_cast<const clap_plugin_entry_t*>(library->symbol("clap_entry"));
  // The error names the path, so a caller loading several modules can tell which one failed.
  if (entry == nullptr) return std::unexpected(path + " has no clap_entry export");
  // Uses new directly because the constructor is private, and std::make_unique cannot reach it.
  return std::unique_ptr<Module>(new Module(std::move(*library), entry, path));
}

Module::~Module() = default;

// ---- Host -----------------------------------------------------------------------------------

const Host& Host::self(const clap_host_t* host) { return *static_cast<const Host*>(host->host_data); }
Host& Host::mut(const clap_host_t* host) { return *static_cast<Host*>(host->host_data); }

Host::Host(Options options) : options_(options) {
  host_.clap_version = CLAP_VERSION_INIT;
  // This pointer is the only route from a C callback back to this object, so the Host must stay at
  // its address while the plug-in holds the record.
  host_.host_data = this;
  host_.name = "mosswork test host";
  host_.vendor = "Tarvik Labs";
  host_.url = "";
  host_.version = "1";
  // Every query is recorded before it is answered, a null id as an empty string. An extension is
  // returned only when its option is on, so a test can withhold one and watch the plug-in cope.
  host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
    Host& host = mut(h);
    host.extension_queries.emplace_back(id != nullptr ? id : "");
    if (id == nullptr) return nullptr;
    const std::string_view name(id);
    if (name == CLAP_EXT_LOG && host.options_.log) return &host.log_ext_;
    if (name == CLAP_EXT_PARAMS && host.options_.params) return &host.params_ext_;
    if (name == CLAP_EXT_GUI && host.options_.gui) return &host.gui_ext_;
    if (name == CLAP_EXT_TIMER_SUPPORT && host.options_.timer_support) return &host.timer_ext_;
    return nullptr;
  };
  // These requests are only counted; the host never restarts, processes or calls back on its own.
  host_.request_restart = [](const clap_host_t* h) { ++mut(h).restart_requests; };
  host_.request_process = [](const clap_host_t* h) { ++mut(h).process_requests; };
  host_.request_callback = [](const clap_host_t* h) { ++mut(h).callback_requests; };

  log_ext_.log = [](const clap_host_t* h, clap_log_severity severity, const char* msg) {
    // A null message is stored as empty text so log_texts always has one entry per call.
    mut(h).log.push_back({severity, msg != nullptr ? msg : ""});
  };
  params_ext_.rescan = [](const clap_host_t* h, clap_param_rescan_flags flags) { mut(h).rescans.push_back(flags); };
  params_ext_.clear = [](const clap_host_t* h, clap_id id, clap_param_clear_flags flags) {
    mut(h).clears.emplace_back(id, flags);
  };
  params_ext_.request_flush = [](const clap_host_t* h) { ++mut(h).flush_requests; };
  gui_ext_.resize_hints_changed = [](const clap_host_t*) {};
  // The requested size is always recorded, and the answer follows accept_resize.
  gui_ext_.request_resize = [](const clap_host_t* h, std::uint32_t w, std::uint32_t hgt) {
    Host& host = mut(h);
    host.resize_requests.emplace_back(w, hgt);
    return host.options_.accept_resize;
  };
  gui_ext_.request_show = [](const clap_host_t*) { return false; };
  gui_ext_.request_hide = [](const clap_host_t*) { return false; };
  gui_ext_.closed = [](const clap_host_t*, bool) {};
  // Every attempt is logged in timer_periods, refused ones included. Ids start at 1 and only
  // increase, so an id is never reused.
  timer_ext_.register_timer = [](const clap_host_t* h, std::uint32_t period, clap_id* id) {
    Host& host = mut(h);
    host.timer_periods.push_back(period);
    if (!host.options_.accept_timer || id == nullptr) return false;
    *id = host.next_timer_++;
    host.registered_timers.push_back(*id);
    return true;
  };
  // Every call is logged. It answers false for an id that is not currently registered, such as a
  // second unregister of the same id.
  timer_ext_.unregister_timer = [](const clap_host_t* h, clap_id id) {
    Host& host = mut(h);
    host.unregistered_timers.push_back(id);
    const auto it = std::find(host.registered_timers.begin(), host.registered_timers.end(), id);
    if (it == host.registered_timers.end()) return false;
    host.registered_timers.erase(it);
    return true;
  };
}

std::vector<std::string> Host::log_texts() const {
  std::vector<std::string> texts;
  for (const LogLine& line : log) texts.push_back(line.text);
  return texts;
}

// Leaves registered_timers and next_timer_ alone, since they are live state rather than call
// records. Ids therefore keep counting after a clear.
void Host::clear_records() {
  log.clear();
  rescans.clear();
  clears.clear();
  flush_requests = restart_requests = process_requests = callback_requests = 0;
  resize_requests.clear();
  timer_periods.clear();
  unregistered_timers.clear();
  extension_queries.clear();
}

// ---- Event lists ----------------------------------------------------------------------------

InputEvents::InputEvents() {
  list_.ctx = this;
  list_.size = [](const clap_input_events_t* list) { return static_cast<const InputEvents*>(list->ctx)->size(); };
  // An index past the end gives null instead of reading outside storage_.
  list_.get = [](const clap_input_events_t* list, std::uint32_t index) -> const clap_event_header_t* {
    const auto* self = static_cast<const InputEvents*>(list->ctx);
    if (index >= self->offsets_.size()) return nullptr;
    return reinterpret_cast<const clap_event_header_t*>(reinterpret_cast<const char*>(self->storage_.data()) +
                                                        self->offsets_[index]);
  };
}

void InputEvents::push(const clap_event_header_t& event) {
  // Rounds up to whole 8-byte words so the next event starts aligned. A 56-byte event takes 7
  // words, and a 60-byte one takes 8, with its last 4 bytes zero.
  const std::size_t words = (event.size + 7) / 8;
  // The byte offset is computed before the resize, so it points at the first new word.
  const std::size_t offset = storage_.size() * 8;
  storage_.resize(storage_.size() + words, 0);
  // Copies event.size bytes from the header's address, so the header must begin a complete record
  // of that size.
  std::memcpy(reinterpret_cast<char*>(storage_.data()) + offset, &event, event.size);
  offsets_.push_back(offset);
}

void InputEvents::param_value(std::uint32_t time, clap_id id, double value) {
  clap_event_param_value_t e{};
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  e.param_id = id;
  // The value of -1 leaves note id, port, channel and key unspecified, so the change applies to
  // the parameter as a whole.
  e.note_id = -1;
  e.port_index = e.channel = e.key = -1;
  e.value = value;
  // Passing the header copies all of e, because the header's size covers the full record.
  push(e.header);
}

namespace {

clap_event_note_t note_event(std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity,
                             std::int16_t channel) {
  clap_event_note_t e{};
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
  e.note_id = -1;
  e.port_index = 0;
  e.channel = channel;
  e.key = key;
  e.velocity = velocity;
  return e;
}

}  // namespace

void InputEvents::note_on(std::uint32_t time, std::int16_t key, double velocity, std::int16_t channel) {
  push(note_event(CLAP_EVENT_NOTE_ON, time, key, velocity, channel).header);
}

void InputEvents::note_off(std::uint32_t time, std::int16_t key, double velocity, std::int16_t channel) {
  push(note_event(CLAP_EVENT_NOTE_OFF, time, key, velocity, channel).header);
}

void InputEvents::midi(std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2) {
  clap_event_midi_t e{};
  e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
  e.port_index = 0;
  e.data[0] = status;
  e.data[1] = data1;
  e.data[2] = data2;
  push(e.header);
}

OutputEvents::OutputEvents() {
  list_.ctx = this;
  list_.try_push = [](const clap_output_events_t* list, const clap_event_header_t* event) {
    auto* self = static_cast<OutputEvents*>(list->ctx);
    // Refuses a null event or any push at capacity. The default capacity is the largest size_t, so
    // there is no practical limit until set_capacity lowers it.
    if (event == nullptr || self->events_.size() >= self->capacity_) return false;
    // The event is copied into words the list owns, so the plug-in may reuse its buffer once
    // try_push returns.
    std::vector<std::uint64_t> copy((event->size + 7) / 8, 0);
    std::memcpy(copy.data(), event, event->size);
    self->events_.push_back(std::move(copy));
    return true;
  };
}

// ---- Instance -------------------------------------------------------------------------------

std::unique_ptr<Instance> Instance::create(const Module& module, Host& host, std::string_view plugin_id) {
  const clap_plugin_factory_t* factory = module.plugin_factory();
  if (factory == nullptr) return nullptr;
  std::string id(plugin_id);
  // An empty id picks the factory's first descriptor; a factory with no descriptors yields no
  // instance.
  if (id.empty()) {
    const clap_plugin_descriptor_t* desc = factory->get_plugin_descriptor(factory, 0);
    if (desc == nullptr) return nullptr;
    id = desc->id;
  }
  // The plug-in keeps the host's record, so the Host must outlive the Instance.
  const clap_plugin_t* plugin = factory->create_plugin(factory, host.clap(), id.c_str());
  if (plugin == nullptr) return nullptr;
  return std::unique_ptr<Instance>(new Instance(plugin));
}

Instance::~Instance() { plugin_->destroy(plugin_); }

std::optional<double> Instance::get_value(clap_id id) const {
  double value = 0.0;
  if (!params()->get_value(plugin_, id, &value)) return std::nullopt;
  return value;
}

std::optional<std::string> Instance::value_to_text(clap_id id, double value, std::uint32_t capacity) const {
  // The buffer is filled with a non-zero byte and has one spare byte beyond what the plug-in is
  // told, so a missing terminator can be detected.
  std::vector<char> buffer(capacity + 1, '\x7F');
  if (!params()->value_to_text(plugin_, id, value, buffer.data(), capacity)) return std::nullopt;
  // The answer must be terminated inside the capacity.
  const auto end = std::find(buffer.begin(), buffer.begin() + capacity, '\0');
  // The search covers only the capacity, 256 bytes by default. No terminator there yields the
  // marker text rather than a read past the answer.
  if (end == buffer.begin() + capacity) return std::string("<unterminated>");
  return std::string(buffer.begin(), end);
}

std::optional<double> Instance::text_to_value(clap_id id, const char* text) const {
  double value = 0.0;
  if (!params()->text_to_value(plugin_, id, text, &value)) return std::nullopt;
  return value;
}

std::optional<clap_param_info_t> Instance::param_info(std::uint32_t index) const {
  clap_param_info_t info;
  // A non-zero fill shows any field the plug-in left unwritten, where zero-initialising would hide
  // it.
  std::memset(&info, 0x5A, sizeof info);
  if (!params()->get_info(plugin_, index, &info)) return std::nullopt;
  return info;
}

void Instance::flush(const InputEvents& in, OutputEvents& out) const { params()->flush(plugin_, in.clap(), out.clap()); }

namespace {

struct WriteSink {
  std::vector<std::uint8_t> bytes;
  std::size_t chunk;
};

struct ReadSource {
  const std::vector<std::uint8_t>* bytes;
  std::size_t at;
  std::size_t chunk;
};

}  // namespace

std::optional<std::vector<std::uint8_t>> Instance::save_state(std::size_t chunk) const {
  // A chunk of 0 becomes 1 so every write can make progress.
  WriteSink sink{{}, chunk == 0 ? 1 : chunk};
  clap_ostream_t stream{};
  stream.ctx = &sink;
  stream.write = [](const clap_ostream_t* s, const void* buffer, std::uint64_t size) -> std::int64_t {
    auto* sink = static_cast<WriteSink*>(s->ctx);
    // Accepts at most chunk bytes and reports how many, so the plug-in must loop on short writes.
    // With chunk 4, a 10-byte write takes 4.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, sink->chunk));
    const auto* bytes = static_cast<const std::uint8_t*>(buffer);
    sink->bytes.insert(sink->bytes.end(), bytes, bytes + n);
    return static_cast<std::int64_t>(n);
  };
  // On refusal any bytes already written are dropped.
  if (!state()->save(plugin_, &stream)) return std::nullopt;
  return std::move(sink.bytes);
}

bool Instance::load_state(const std::vector<std::uint8_t>& bytes, std::size_t chunk) const {
  ReadSource source{&bytes, 0, chunk == 0 ? 1 : chunk};
  clap_istream_t stream{};
  stream.ctx = &source;
  stream.read = [](const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t {
    auto* source = static_cast<ReadSource*>(s->ctx);
    const std::size_t left = source->bytes->size() - source->at;
    // Hands out the smallest of the request, the chunk and the bytes left. At the end of the data
    // it returns 0, which the plug-in reads as end of stream.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>({size, source->chunk, left}));
    if (n > 0) std::memcpy(buffer, source->bytes->data() + source->at, n);
    source->at += n;
    return static_cast<std::int64_t>(n);
  };
  return state()->load(plugin_, &stream);
}

clap_process_status Instance::process_raw(std::uint32_t frames, clap_audio_buffer_t* outputs,
                                          std::uint32_t output_count, const InputEvents& in, OutputEvents& out) {
  clap_process_t p{};
  // A steady time of -1 marks it as unknown. This raw call also passes no transport and no audio
  // inputs.
  p.steady_time = -1;
  p.frames_count = frames;
  p.audio_outputs = outputs;
  p.audio_outputs_count = output_count;
  p.in_events = in.clap();
  p.out_events = out.clap();
  return plugin_->process(plugin_, &p);
}

Instance::Block Instance::process(std::uint32_t frames, const InputEvents& in, OutputEvents& out,
                                  std::int64_t steady_time, const clap_event_transport_t* transport) {
  Block block;
  block.left.assign(frames, 1.0f);  // non-zero so a plug-in that leaves the buffers alone shows
  block.right.assign(frames, 1.0f);
  // The channel pointers live on this frame, so they are valid only during the process call. The
  // samples themselves are returned in the Block.
  float* channels[2] = {block.left.data(), block.right.data()};
  clap_audio_buffer_t output{};
  output.data32 = channels;
  output.channel_count = 2;
  clap_process_t p{};
  p.steady_time = steady_time;
  p.frames_count = frames;
  p.transport = transport;
  p.audio_outputs = &output;
  p.audio_outputs_count = 1;
  p.in_events = in.clap();
  p.out_events = out.clap();
  block.status = plugin_->process(plugin_, &p);
  return block;
}

}  // namespace mosswork::clap_host
