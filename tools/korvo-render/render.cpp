/*
 * Runs one render: reads and plans the note script, loads the CLAP module, creates and initialises
 * an instance, optionally loads a saved state, checks every param event against the plug-in's
 * parameter list, activates it, then calls process block by block and writes each block to the WAV
 * file. The script is checked before the module is loaded, and parameters are resolved before
 * activation. The scope guards are declared so that on any return the WAV writer is destroyed
 * first, then the instance is deactivated, then destroyed, and the module entry is deinitialised
 * last. Per block, the plan events falling inside it become an input event list with times
 * relative to the block's start, sent with a transport for that start frame.
 */
#include "render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "note_script.h"
#include "tools/clap-host/clap_host.h"
#include "wav_writer.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <time.h>
#endif

namespace korvo::render {
namespace {

using mosswork::clap_host::Host;
using mosswork::clap_host::InputEvents;
using mosswork::clap_host::Instance;
using mosswork::clap_host::Module;
using mosswork::clap_host::OutputEvents;

// CPU time of the calling thread, in seconds.
double thread_cpu_seconds() {
#if defined(_WIN32)
  // FILETIME counts 100-nanosecond ticks split into two 32-bit halves, hence the shift and the
  // 1e-7; kernel and user time are added. A failed query gives 0.
  FILETIME creation, exit, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &creation, &exit, &kernel, &user)) return 0.0;
  auto ticks = [](const FILETIME& t) {
    return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
#else
  timespec now{};
  if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0) return 0.0;
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
}

// The module's entry stays initialised for as long as this lives.
struct EntryScope {
  const Module& module;
  // Declared right after the module loads in render, so deinit runs after the host and the
  // instance made from this module have been destroyed.
  ~EntryScope() { module.deinit(); }
};

std::string format_number(double value) {
  char text[64];
  // %.9g keeps messages short: 0.5 prints as 0.5 and 1e-3 as 0.001, with no trailing zeros.
  std::snprintf(text, sizeof text, "%.9g", value);
  return text;
}

// A parameter change resolved against the plug-in: its id, checked against its range.
struct ParamTarget {
  clap_id id = 0;
};

std::expected<std::vector<ParamTarget>, std::string> resolve_params(const Instance& instance, const RenderPlan& plan,
                                                                     const std::string& script_path) {
  // One slot per plan event, parallel by index, so the render loop finds a param event's id by its
  // position; slots of other kinds stay 0.
  std::vector<ParamTarget> targets(plan.events.size());
  const clap_plugin_params_t* params = instance.params();
  // A plug-in without the params extension counts as having no parameters, so any param event is
  // then refused.
  const std::uint32_t count = params != nullptr ? params->count(instance.plugin()) : 0;
  for (std::size_t i = 0; i < plan.events.size(); ++i) {
    const TimedEvent& event = plan.events[i];
    if (event.kind != TimedEvent::Kind::param) continue;
    const std::string where = script_path + ":" + std::to_string(event.line) + ": ";
    if (event.index >= count) {
      return std::unexpected(where + "the plug-in has no parameter at index " + std::to_string(event.index) + " (it has " +
                             std::to_string(count) + ")");
    }
    const auto info = instance.param_info(event.index);
    if (!info) return std::unexpected(where + "the plug-in gives no information on parameter " + std::to_string(event.index));
    // Written as a negated range test so that a NaN value fails it as well.
    if (!(event.value >= info->min_value && event.value <= info->max_value)) {
      return std::unexpected(where + "value " + format_number(event.value) + " is outside the range of parameter " +
                             std::to_string(event.index) + " \"" + info->name + "\" (" + format_number(info->min_value) +
                             " to " + format_number(info->max_value) + ")");
    }
    // The script addresses parameters by list index but events carry ids: the mapping is done here
    // once, before activation.
    targets[i].id = info->id;
  }
  return targets;
}

// The transport of a block starting at `frame`: playing from the render's start at the
// script's tempo, in 4/4.
clap_event_transport_t transport_at(std::uint64_t frame, double sample_rate, double tempo) {
  // Example: frame 96000 at 48000 Hz and 120 BPM is 2 s and beat 4, so bar 1, starting at beat 4.
  // Positions are computed afresh from the frame, so nothing accumulates across blocks.
  const double seconds = static_cast<double>(frame) / sample_rate;
  const double beats = seconds * tempo / 60.0;
  const double bar = std::floor(beats / 4.0);
  clap_event_transport_t t{};
  t.header.size = sizeof t;
  t.header.time = 0;
  t.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
  t.header.type = CLAP_EVENT_TRANSPORT;
  t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE |
            CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
  // Beat and second positions are fixed-point, scaled by the CLAP factors and rounded to the
  // nearest step.
  t.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * static_cast<double>(CLAP_BEATTIME_FACTOR)));
  t.song_pos_seconds = static_cast<clap_sectime>(std::llround(seconds * static_cast<double>(CLAP_SECTIME_FACTOR)));
  t.tempo = tempo;
  t.tempo_inc = 0.0;
  t.bar_start = static_cast<clap_beattime>(std::llround(bar * 4.0 * static_cast<double>(CLAP_BEATTIME_FACTOR)));
  t.bar_number = static_cast<std::int32_t>(bar);
  t.tsig_num = 4;
  t.tsig_denom = 4;
  return t;
}

}  // namespace

std::expected<RenderResult, std::string> render(const RenderOptions& options) {
  // Checked before anything else, as the sample buffers are sized by it and activate is given it
  // as the largest block.
  if (options.block_frames == 0 || options.block_frames > MAX_BLOCK_FRAMES) {
    return std::unexpected("the block size must be between 1 and " + std::to_string(MAX_BLOCK_FRAMES) + " frames");
  }

  // The script first: a mistake in it is found before anything is loaded or written.
  auto text = options.script_text ? std::expected<std::string, std::string>(*options.script_text)
                                  : read_file(options.script_path, MAX_SCRIPT_BYTES);
  if (!text) return std::unexpected(text.error());
  auto script = parse_script(*text);
  if (!script) {
    return std::unexpected(options.script_path + ":" + std::to_string(script.error().line) + ": " + script.error().message);
  }
  auto plan = plan_render(*script, options.sample_rate, options.tail_seconds);
  if (!plan) return std::unexpected(options.script_path + ": " + plan.error());
  if (plan->frames > MAX_WAV_FRAMES) return std::unexpected("the render is too long for a WAV file (over 4 GiB)");

  // The state file is read before the module is loaded, so a missing state file is reported
  // without loading the plug-in.
  std::optional<std::vector<std::uint8_t>> state;
  if (options.state_path) {
    auto bytes = read_file(*options.state_path, MAX_STATE_BYTES);
    if (!bytes) return std::unexpected(bytes.error());
    state.emplace(bytes->begin(), bytes->end());
  }

  auto module = Module::load(options.plugin_path);
  if (!module) return std::unexpected(module.error());
  if (!(*module)->init()) return std::unexpected(options.plugin_path + ": the module's entry failed to initialise");
  EntryScope entry{**module};

  RenderResult result;
  Host host;
  // Each failure from here on appends whatever the plug-in has logged through the host to the
  // message.
  auto fail = [&](std::string message) {
    for (const auto& line : host.log) message += "\n  plug-in log: " + line.text;
    return std::unexpected(std::move(message));
  };
  auto instance = Instance::create(**module, host);
  if (!instance) return fail(options.plugin_path + ": the plug-in could not be created");
  if (!instance->init()) return fail(options.plugin_path + ": the plug-in failed to initialise");

  if (state) {
    if (instance->state() == nullptr) return fail(options.plugin_path + ": the plug-in cannot load a state");
    if (!instance->load_state(*state)) return fail(*options.state_path + ": the plug-in refused this state");
  }
  auto targets = resolve_params(*instance, *plan, options.script_path);
  if (!targets) return fail(targets.error());

  if (!instance->activate(static_cast<double>(options.sample_rate), 1, options.block_frames)) {
    return fail("the plug-in refused to activate at " + std::to_string(options.sample_rate) + " Hz with blocks of " +
                std::to_string(options.block_frames) + " frames");
  }
  // Declared only after activate succeeds, so deactivate runs on every later return, after the WAV
  // writer below is destroyed.
  struct ActiveScope {
    Instance& instance;
    ~ActiveScope() { instance.deactivate(); }
  } active{*instance};

  auto wav = WavWriter::create(options.out_path, options.sample_rate, plan->frames);
  if (!wav) return fail(wav.error());

  std::vector<float> left(options.block_frames), right(options.block_frames);
  float* channels[2] = {left.data(), right.data()};
  // One shared empty list serves every block that has no events, so no list is allocated for them.
  const InputEvents no_events;
  OutputEvents out_events;
  const double rate = static_cast<double>(options.sample_rate);

  // CPU time is taken over the whole loop (thread clocks tick coarsely on some systems, too
  // coarsely to add up per block); wall time per process call, on the fine steady clock.
  std::chrono::steady_clock::duration wall{};
  if (!instance->start_processing()) return fail("the plug-in refused to start processing");
  const double cpu_start = thread_cpu_seconds();
  std::size_t next_event = 0;
  // Blocks of block_frames with a shorter last one: 1000 frames at 512 gives calls of 512 and 488.
  for (std::uint64_t start = 0; start < plan->frames;) {
    const auto frames = static_cast<std::uint32_t>(std::min<std::uint64_t>(options.block_frames, plan->frames - start));
    std::unique_ptr<InputEvents> block_events;
    // Preset values go only into the first block, at time 0, and are added before any of the
    // script's events.
    if (start == 0 && !options.start_values.empty()) {
      block_events = std::make_unique<InputEvents>();
      for (const auto& [id, value] : options.start_values) block_events->param_value(0, id, value);
    }
    // The plan is in frame order, so one cursor is enough: an event is taken by the first block
    // whose end lies past its frame. Example: frame 600 with blocks of 512 lands in the block
    // starting at 512, at time 88.
    for (; next_event < plan->events.size() && plan->events[next_event].frame < start + frames; ++next_event) {
      if (!block_events) block_events = std::make_unique<InputEvents>();
      const TimedEvent& event = plan->events[next_event];
      const auto time = static_cast<std::uint32_t>(event.frame - start);
      const auto key = static_cast<std::int16_t>(event.key);
      switch (event.kind) {
        // (*targets)[next_event] is the id resolve_params found for this same plan event.
        case TimedEvent::Kind::param: block_events->param_value(time, (*targets)[next_event].id, event.value); break;
        case TimedEvent::Kind::control:
          block_events->midi(time, event.midi[0], event.midi[1], event.midi[2]);
          break;
        case TimedEvent::Kind::note_off: block_events->note_off(time, key); break;
        case TimedEvent::Kind::note_on: block_events->note_on(time, key, event.velocity); break;
      }
    }
    const clap_event_transport_t transport = transport_at(start, rate, script->tempo);
    clap_audio_buffer_t output{};
    output.data32 = channels;
    output.channel_count = 2;
    clap_process_t process{};
    // steady_time counts frames from the render's start, the same origin as the transport.
    process.steady_time = static_cast<std::int64_t>(start);
    process.frames_count = frames;
    process.transport = &transport;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = block_events ? block_events->clap() : no_events.clap();
    process.out_events = out_events.clap();
    const auto wall_before = std::chrono::steady_clock::now();
    // Only this call is timed for wall time; building the events and writing the file are left
    // out.
    const clap_process_status status = instance->plugin()->process(instance->plugin(), &process);

    wall += std::chrono::steady_clock::now() - wall_before;
    // Processing is stopped here; deactivation and deinit then follow from the guards.
    if (status == CLAP_PROCESS_ERROR) {
      instance->stop_processing();
      return fail("the plug-in failed to process the block at frame " + std::to_string(start));
    }
    // Nothing the plug-in sends out is read; the list is emptied before the next block.
    out_events.clear();
    for (std::uint32_t i = 0; i < frames; ++i) {
      // Channels count separately, so a frame with NaN on both sides adds 2; only finite samples
      // can raise the peak.
      for (const float sample : {left[i], right[i]}) {
        if (std::isfinite(sample)) {
          result.peak = std::fmax(result.peak, std::fabs(sample));
        } else {
          ++result.non_finite_samples;
        }
      }
    }
    if (auto written = wav->write(left.data(), right.data(), frames); !written) {
      instance->stop_processing();
      return fail(written.error());
    }
    start += frames;
  }
  // CPU time covers the whole loop, file writes included; stop_processing and finish fall outside
  // it.
  const double cpu_seconds = thread_cpu_seconds() - cpu_start;
  instance->stop_processing();
  if (auto finished = wav->finish(); !finished) return fail(finished.error());

  result.frames = plan->frames;
  result.audio_seconds = static_cast<double>(plan->frames) / rate;
  result.cpu_seconds = cpu_seconds;
  result.wall_seconds = std::chrono::duration<double>(wall).count();
  for (const auto& line : host.log) result.plugin_log.push_back(line.text);
  return result;
}

}  // namespace korvo::render
