// korvo-7b through its CLAP entry, linked in, as a CLAP host drives it.

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "clap-abi/clap/ext/gui.h"
#include "clap-abi/clap/ext/params.h"
#include "clap-abi/clap/ext/state.h"
#include "mosswork-clap/entry.h"
#include "product/plugin/description.h"
#include "support/testing/alloc_guard.h"
#include "tools/stress/editor_window.h"
#include "tools/stress/faces.h"
#include "tools/stress/output_check.h"
#include "tools/stress/stress_host.h"

namespace korvo::stress {
namespace {

// One slot large enough for either event type. Both begin with clap_event_header_t, so the
// header's address is the whole event the plug-in reads.
union AnyEvent {
  clap_event_header_t header;
  clap_event_note_t note;
  clap_event_param_value_t param;
};

// A fixed event list: filling it never allocates, so it may be filled on the audio thread.
class EventArray {
 public:
  void clear() { count_ = 0; }
  // add does not check capacity; callers test full() first, as fill does.
  AnyEvent& add() { return events_[count_++]; }
  bool full() const { return count_ == events_.size(); }
  const clap_input_events_t* clap() const { return &list_; }

 private:
  std::array<AnyEvent, MAX_BLOCK_EVENTS> events_{};
  std::uint32_t count_ = 0;
  // ctx is this object, and both callbacks read count_ and events_ through it, so a copy of an
  // EventArray would still read the original's events.
  clap_input_events_t list_{this, [](const clap_input_events_t* l) { return static_cast<const EventArray*>(l->ctx)->count_; },
                            [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
                              const auto* self = static_cast<const EventArray*>(l->ctx);
                              // An index at or past the count gets null instead of a stale event.
                              return i < self->count_ ? &self->events_[i].header : nullptr;
                            }};
};

// The id and value range of a parameter, read once at construction; fill maps 0-to-1 values into
// this range.
struct ParamRow {
  clap_id id;
  double min, max;
};

class ClapTarget final : public StressTarget {
 public:
  ClapTarget() {
    // The plug-in's entry is linked into this program, so the factory comes straight from it with
    // no library loading.
    const clap_plugin_entry_t& entry = mosswork::ProductEntry<product>::entry;
    const auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
    plugin_ = factory->create_plugin(factory, host_.clap(), product.descriptor.id);
    if (plugin_ == nullptr || !plugin_->init(plugin_)) fail("the plug-in did not start");
    params_ = static_cast<const clap_plugin_params_t*>(plugin_->get_extension(plugin_, CLAP_EXT_PARAMS));
    state_ = static_cast<const clap_plugin_state_t*>(plugin_->get_extension(plugin_, CLAP_EXT_STATE));
    gui_ = static_cast<const clap_plugin_gui_t*>(plugin_->get_extension(plugin_, CLAP_EXT_GUI));
    if (params_ == nullptr || state_ == nullptr) fail("the plug-in lacks params or state");
    // Only parameters whose info is returned get a row, so the stress index into rows_ is not
    // necessarily the plug-in's own parameter index.
    for (std::uint32_t i = 0; i < params_->count(plugin_); ++i) {
      clap_param_info_t info{};
      if (params_->get_info(plugin_, i, &info)) rows_.push_back({info.id, info.min_value, info.max_value});
    }
    // The buffers are sized for the largest block here, so process never allocates them.
    left_.resize(MAX_BLOCK_FRAMES);
    right_.resize(MAX_BLOCK_FRAMES);
  }
  ~ClapTarget() override {
    // Teardown runs in reverse of setup: stop processing, deactivate, destroy any open GUI, then
    // destroy the instance.
    if (processing_) plugin_->stop_processing(plugin_);
    if (active_) plugin_->deactivate(plugin_);
    if (gui_ != nullptr && editor_created_) gui_->destroy(plugin_);
    plugin_->destroy(plugin_);
  }

  bool activate(double sample_rate, std::uint32_t max_frames) override {
    // The minimum block size is 1 frame and the maximum is max_frames.
    active_ = plugin_->activate(plugin_, sample_rate, 1, max_frames);
    return active_;
  }
  void deactivate() override {
    plugin_->deactivate(plugin_);
    active_ = false;
  }
  std::optional<std::vector<std::uint8_t>> save_state() override {
    std::vector<std::uint8_t> bytes;
    // The stream appends each buffer to bytes through ctx and reports every byte as taken.
    const clap_ostream_t out{&bytes, [](const clap_ostream_t* s, const void* buffer, std::uint64_t size) {
                               auto& v = *static_cast<std::vector<std::uint8_t>*>(s->ctx);
                               const auto* p = static_cast<const std::uint8_t*>(buffer);
                               v.insert(v.end(), p, p + size);
                               return static_cast<std::int64_t>(size);
                             }};
    if (!state_->save(plugin_, &out)) return std::nullopt;
    return bytes;
  }
  bool load_state(std::span<const std::uint8_t> bytes) override {
    struct Reader {
      std::span<const std::uint8_t> bytes;
      std::size_t at = 0;
    } reader{bytes};
    // Each read hands out at most what remains. Once at reaches the end, reads return 0, which
    // tells the plug-in the stream has ended.
    const clap_istream_t in{&reader, [](const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t {
                              auto& r = *static_cast<Reader*>(s->ctx);
                              const std::size_t n = std::min<std::size_t>(size, r.bytes.size() - r.at);
                              if (n > 0) std::memcpy(buffer, r.bytes.data() + r.at, n);
                              r.at += n;
                              return static_cast<std::int64_t>(n);
                            }};
    return state_->load(plugin_, &in);
  }
  void set_params_idle(std::span<const StressEvent> changes) override {
    // A main-thread flush is the host's way only while the instance is inactive.
    if (active_) return;
    fill(changes, 0);
    params_->flush(plugin_, events_.clap(), &discard_);
  }
  bool open_and_close_editor(int frames) override {
    if (gui_ == nullptr) return false;
    if (!window_) {
      window_ = std::make_unique<EditorHostWindow>();
      window_->prepare(plugin_);
    }
    // The editor is always requested as a Win32 window.
    if (!gui_->create(plugin_, CLAP_WINDOW_API_WIN32, false)) return false;
    editor_created_ = true;
    clap_window_t parent{};
    parent.api = CLAP_WINDOW_API_WIN32;
    parent.win32 = window_->handle();
    const bool opened = gui_->set_parent(plugin_, &parent) && gui_->show(plugin_);
    if (opened) window_->run_frames(frames);
    // The GUI is destroyed whenever create succeeded, even if set_parent or show failed.
    // editor_created_ is true only between create and destroy, so the destructor destroys a GUI
    // only if one is still open.
    gui_->destroy(plugin_);
    editor_created_ = false;
    return opened;
  }
  std::uint32_t param_count() const override { return static_cast<std::uint32_t>(rows_.size()); }
  std::uint32_t params_out_of_range() override {
    std::uint32_t wrong = 0;
    for (const ParamRow& row : rows_) {
      double value = 0.0;
      // The negated test also counts NaN as out of range, since every comparison with NaN is
      // false. A value the plug-in will not report counts as wrong too.
      if (!params_->get_value(plugin_, row.id, &value) || !(value >= row.min && value <= row.max)) ++wrong;
    }
    return wrong;
  }

  bool start_processing() override { return processing_ = plugin_->start_processing(plugin_); }
  void stop_processing() override {
    plugin_->stop_processing(plugin_);
    processing_ = false;
  }
  void flush_while_active(std::span<const StressEvent> changes) override {
    fill(changes, 0);
    params_->flush(plugin_, events_.clap(), &discard_);
  }
  BlockResult process(const BlockSpec& block) override {
    fill(block.events, block.frames);
    float* channels[2] = {left_.data(), right_.data()};
    float* null_channels[2] = {nullptr, nullptr};
    // The fields are data32, no data64, 2 channels, 0 latency and no constant-channel mask; the
    // switch below then spoils the buffer as the layout asks.
    clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
    std::uint32_t output_count = 1;
    switch (block.layout) {
      case OutputLayout::stereo: break;
      case OutputLayout::mono: output.channel_count = 1; break;
      case OutputLayout::null_channels: output.data32 = null_channels; break;
      case OutputLayout::no_outputs: output_count = 0; break;
    }
    // Whatever the plug-in leaves unwritten shows up as not finite.
    poison(left_, right_, block.frames);
    // No audio inputs are given, and no output buffer when the layout asks for none.
    const clap_process_t process{steady_time_, block.frames, nullptr, nullptr, output_count > 0 ? &output : nullptr, 0,
                                 output_count, events_.clap(), &discard_};
    // Steady time advances by the block length; blocks of 256 frames start at 0, 256, 512 and so
    // on.
    steady_time_ += block.frames;
    BlockResult result;
    clap_process_status status;
    {
      // The guard spans only the plug-in's process call, so the count is allocations made during
      // that call.
      mosswork::testing::AllocationGuard guard;
      status = plugin_->process(plugin_, &process);
      result.allocations = guard.allocations();
    }
    // Any status other than CLAP_PROCESS_ERROR counts as success.
    result.ok = status != CLAP_PROCESS_ERROR;
    // Output is checked only when the plug-in wrote into the real buffers; for mono only the left
    // buffer is checked.
    if (result.ok && output_count > 0 && output.data32 == channels) {
      check_output(result, {left_.data(), output.channel_count > 1 ? right_.data() : nullptr}, block.frames);
    }
    return result;
  }

 private:
  // The unnamed frame count is not used; event times pass through unchanged, even past the block.
  void fill(std::span<const StressEvent> events, std::uint32_t) {
    events_.clear();
    for (const StressEvent& e : events) {
      // Events beyond MAX_BLOCK_EVENTS are dropped.
      if (events_.full()) break;
      AnyEvent& any = events_.add();
      if (e.kind == StressEvent::Kind::param) {
        const bool known = e.param < rows_.size();
        // An index past the known rows is sent with the id 0x7fff0000 plus the index and a 0-to-1
        // range, so the plug-in receives ids it never listed.
        const ParamRow row = known ? rows_[e.param] : ParamRow{0x7fff0000u + e.param, 0.0, 1.0};
        any.param = clap_event_param_value_t{{sizeof(clap_event_param_value_t), e.time, CLAP_CORE_EVENT_SPACE_ID,
                                              CLAP_EVENT_PARAM_VALUE, 0},
                                             row.id, nullptr, -1, -1, -1, -1, row.min + e.value * (row.max - row.min)};
      } else {
        any.note = clap_event_note_t{{sizeof(clap_event_note_t), e.time, CLAP_CORE_EVENT_SPACE_ID,
                                      static_cast<std::uint16_t>(e.kind == StressEvent::Kind::note_on
                                                                     ? CLAP_EVENT_NOTE_ON
                                                                     : CLAP_EVENT_NOTE_OFF),
                                      0},
                                     -1, static_cast<std::int16_t>(e.port), static_cast<std::int16_t>(e.channel),
                                     static_cast<std::int16_t>(e.key), e.value};
      }
    }
  }

  StressHost host_;
  const clap_plugin_t* plugin_ = nullptr;
  const clap_plugin_params_t* params_ = nullptr;
  const clap_plugin_state_t* state_ = nullptr;
  const clap_plugin_gui_t* gui_ = nullptr;
  std::vector<ParamRow> rows_;
  std::vector<float> left_, right_;
  EventArray events_;
  // This output list accepts every event the plug-in sends and drops it.
  clap_output_events_t discard_{nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
  std::unique_ptr<EditorHostWindow> window_;
  std::int64_t steady_time_ = 0;
  bool active_ = false;
  bool processing_ = false;
  bool editor_created_ = false;
};

}  // namespace

// Constructs the CLAP-backed target; all of its setup happens in the ClapTarget constructor.
std::unique_ptr<StressTarget> make_clap_target() { return std::make_unique<ClapTarget>(); }

}  // namespace korvo::stress
