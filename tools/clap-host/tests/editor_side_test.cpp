// The plug-in linked into the test and driven through its own CLAP entry, so the
// test can look at the editor side of an instance (its telemetry and its model)
// and see every allocation the process road makes: meters and scope reach the
// editor, a GUI edit while inactive reaches the host through flush and then the
// sound, and a busy render allocates nothing.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "editor_side_fixture.h"
#include "mosswork/preset_actions/random_action.h"
#include "mosswork/random/random.h"
#include "product/random/generator.h"
#include "support/testing/alloc_guard.h"

namespace mosswork::clap_host::testing {
namespace {

using korvo::ParamId;
using mosswork::testing::peak;
using mosswork::testing::rms;

TEST_F(EditorSide, TheEditorStateHoldsTheBuiltInPresets) {
  auto editor = main_->editor->try_borrow();
  ASSERT_TRUE(editor.has_value());
  const auto factory = (*editor)->factory_presets();
  ASSERT_EQ(factory.size(), 15u);
  EXPECT_EQ(factory.front().name, "Filter Envelope Bass");
  EXPECT_EQ(factory.back().category, "Split");
  EXPECT_TRUE(factory.back().text.starts_with("# mosswork preset\n"));
}

TEST_F(EditorSide, MetersAndScopeReachTheTelemetry) {
  start();
  Score score;
  plain_sine(score);
  score.param(0, row(ParamId::dynamics_on), 1.0);
  score.param(0, row(ParamId::dynamics_threshold), -40.0);
  score.note_on(at_seconds(0.05), 60);
  const Take silent = play(plugin_, score, at_seconds(0.05), 256);
  ASSERT_EQ(peak(silent.left), 0.0);

  auto editor = main_->editor->try_borrow();
  ASSERT_TRUE(editor.has_value());
  TelemetryReader& telemetry = (*editor)->bridge().telemetry();
  // Silence reads as silence.
  Peaks peaks = telemetry.take_peaks();
  EXPECT_EQ(peaks.count, 2u);
  EXPECT_EQ(peaks.values[0], 0.0f);
  for (std::uint32_t k = 0; k < 4; ++k) EXPECT_EQ(telemetry.take_peak_pair(k)->first, 0.0f) << k;

  // The rest of the score: the note sounds for 0.2 s.
  Score rest;
  rest.note_on(0, 60);
  const Take take = play(plugin_, rest, at_seconds(0.2), 256);
  ASSERT_GT(rms(take.left), 0.01);

  // The output's channel peaks are those of every block since the last take.
  peaks = telemetry.take_peaks();
  EXPECT_EQ(peaks.count, 2u);
  EXPECT_EQ(peaks.values[0], static_cast<float>(peak(take.left)));
  EXPECT_EQ(peaks.values[1], static_cast<float>(peak(take.right)));
  EXPECT_EQ(telemetry.take_peaks().values[0], 0.0f) << "a take resets them";

  // Layer 1 plays, Layer 2 is off; the dynamics unit (no makeup) only turns down.
  const auto layer1 = telemetry.take_peak_pair(0);
  const auto layer2 = telemetry.take_peak_pair(1);
  const auto chain_in = telemetry.take_peak_pair(2);
  const auto dynamics_out = telemetry.take_peak_pair(3);
  ASSERT_TRUE(layer1 && layer2 && chain_in && dynamics_out);
  EXPECT_GT(layer1->first, 0.1f);
  EXPECT_GT(layer1->second, 0.1f);
  EXPECT_EQ(layer2->first, 0.0f);
  EXPECT_EQ(layer2->second, 0.0f);
  EXPECT_GT(chain_in->first, 0.1f);
  EXPECT_GT(dynamics_out->first, 0.0f);
  EXPECT_LE(dynamics_out->first, chain_in->first);
  // The meter word: the dynamics unit's lowest gain, well below 0 dB.
  EXPECT_LT(telemetry.read_meters()[0], -6.0f);

  // The scope shows the page's layer (Layer 1 on the first page): the note's waveform.
  std::array<float, SCOPE_LEN> scope{};
  EXPECT_TRUE(telemetry.read_scope(scope));
  const std::span<const float> recent(scope.data() + SCOPE_LEN / 2, SCOPE_LEN / 2);
  EXPECT_GT(rms(recent), 0.05);
  EXPECT_LT(std::fabs(cents(hz(recent), key_hz(60))), 20.0) << hz(recent);
  EXPECT_FALSE(telemetry.read_scope(scope)) << "nothing new without a process call";
}

TEST_F(EditorSide, AGuiEditWhileInactiveComesOutOfFlushAsAGestureAndIsHeard) {
  const clap_id tune = row(ParamId::master_tune);
  {
    auto editor = main_->editor->try_borrow();
    ASSERT_TRUE(editor.has_value());
    ModelHandle gui = (*editor)->model().handle(Origin::gui);
    gui.begin_gesture(tune);
    gui.set_value(tune, 12.0f);
    gui.end_gesture(tune);
    (*editor)->flush();
  }
  // The editor's timer asks the host for a flush ...
  const auto* timer = ext<clap_plugin_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
  ASSERT_NE(timer, nullptr);
  EXPECT_EQ(host_.flush_requests, 0);
  timer->on_timer(plugin_, host_.registered_timers.empty() ? 1 : host_.registered_timers.front());
  EXPECT_EQ(host_.flush_requests, 1);

  // ... and the flush hands the host the gesture.
  const auto* params = ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
  InputEvents in;
  OutputEvents out;
  params->flush(plugin_, in.clap(), out.clap());
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out.at(0).type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
  EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture_t&>(out.at(0)).param_id, tune);
  ASSERT_EQ(out.at(1).type, CLAP_EVENT_PARAM_VALUE);
  const auto& value = reinterpret_cast<const clap_event_param_value_t&>(out.at(1));
  EXPECT_EQ(value.param_id, tune);
  EXPECT_EQ(value.value, 12.0);
  EXPECT_EQ(out.at(2).type, CLAP_EVENT_PARAM_GESTURE_END);
  EXPECT_EQ(reinterpret_cast<const clap_event_param_gesture_t&>(out.at(2)).param_id, tune);
  out.clear();
  params->flush(plugin_, in.clap(), out.clap());
  EXPECT_EQ(out.size(), 0u) << "handed over once";
  double now = 0.0;
  ASSERT_TRUE(params->get_value(plugin_, tune, &now));
  EXPECT_EQ(now, 12.0);

  // The engine plays with it: Master Tune +12 puts key 69 at 880 Hz.
  start();
  Score score;
  score.param(0, row(ParamId::osc2_level), 0.0);
  score.note_on(0, 69);
  const Take take = play(plugin_, score, at_seconds(0.4), 256);
  EXPECT_LT(std::fabs(cents(hz(take.l(0.1, 0.4)), 880.0)), 5.0) << hz(take.l(0.1, 0.4));
}

// The parameter events the host receives at its next flush.
std::vector<std::pair<std::uint16_t, clap_id>> flushed(const clap_plugin_t* plugin, const clap_plugin_params_t* params,
                                                       std::vector<double>* values = nullptr) {
  InputEvents in;
  OutputEvents out;
  params->flush(plugin, in.clap(), out.clap());
  std::vector<std::pair<std::uint16_t, clap_id>> events;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const clap_event_header_t& e = out.at(i);
    if (e.type == CLAP_EVENT_PARAM_VALUE) {
      const auto& v = reinterpret_cast<const clap_event_param_value_t&>(e);
      events.emplace_back(e.type, v.param_id);
      if (values) values->push_back(v.value);
    } else {
      events.emplace_back(e.type, reinterpret_cast<const clap_event_param_gesture_t&>(e).param_id);
    }
  }
  return events;
}

TEST_F(EditorSide, SteppingToTheNextPresetReachesTheHostAsGesturesAndOneUndoRestoresEveryValue) {
  const auto* params = ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
  const std::uint32_t count = params->count(plugin_);
  std::vector<double> before(count);
  for (std::uint32_t i = 0; i < count; ++i) ASSERT_TRUE(params->get_value(plugin_, i, &before[i]));
  {
    auto editor = main_->editor->try_borrow();
    ASSERT_TRUE(editor.has_value());
    (*editor)->targets.step(**editor, true);
    EXPECT_EQ((*editor)->preset_status().name, "Filter Envelope Bass");
    EXPECT_EQ((*editor)->preset_status().place, PresetPlace::factory("Bass"));
  }
  const auto events = flushed(plugin_, params);
  ASSERT_FALSE(events.empty());
  ASSERT_EQ(events.size() % 3, 0u);
  for (std::size_t i = 0; i < events.size(); i += 3) {  // begin, value, end of one parameter each
    EXPECT_EQ(events[i].first, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(events[i + 1], std::make_pair(std::uint16_t{CLAP_EVENT_PARAM_VALUE}, events[i].second));
    EXPECT_EQ(events[i + 2], std::make_pair(std::uint16_t{CLAP_EVENT_PARAM_GESTURE_END}, events[i].second));
  }
  double value = 0.0;
  ASSERT_TRUE(params->get_value(plugin_, 19, &value));
  EXPECT_EQ(value, 180.0);
  ASSERT_TRUE(params->get_value(plugin_, 0, &value));
  EXPECT_EQ(value, 2.0);

  {
    auto editor = main_->editor->try_borrow();
    ASSERT_TRUE((*editor)->undo());
  }
  EXPECT_EQ(flushed(plugin_, params).size(), events.size());
  for (std::uint32_t i = 0; i < count; ++i) {
    ASSERT_TRUE(params->get_value(plugin_, i, &value));
    EXPECT_EQ(value, before[i]) << "parameter " << i;
  }
}

// The seed a five-symbol code stands for.
std::uint32_t decode_seed(std::string_view code) {
  constexpr std::string_view symbols = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::uint32_t seed = 0;
  for (const char c : code) seed = seed * 32 + static_cast<std::uint32_t>(symbols.find(c));
  return seed;
}

TEST_F(EditorSide, TheRandomPatchsSavedCommentNamesItsCategoryAndACodeThatRebuildsIt) {
  const auto* state_ext = ext<clap_plugin_state_t>(CLAP_EXT_STATE);
  ASSERT_NE(state_ext, nullptr);
  std::vector<double> patch;
  std::string comment;
  {
    auto editor = main_->editor->try_borrow();
    ASSERT_TRUE(editor.has_value());
    (*editor)->random_generator = [](std::uint64_t& rng, std::span<const float> current,
                                     std::span<const float> defaults) {
      return korvo::random_patch(0, rng, current, defaults);
    };
    (*editor)->category_for_seed = korvo::category_for_seed;
    (*editor)->targets.random(**editor);
    ASSERT_TRUE((*editor)->preset_status().comment);
    comment = *(*editor)->preset_status().comment;
    for (std::uint32_t i = 0; i < (*editor)->model().param_count(); ++i) patch.push_back((*editor)->model().value(i));
  }
  // "Random {category}, seed {code}", and the category is the one the code's seed gives.
  const std::size_t at = comment.rfind(", seed ");
  ASSERT_NE(at, std::string::npos) << comment;
  const std::string code = comment.substr(at + 7);
  ASSERT_EQ(code.size(), 5u) << comment;
  const std::uint32_t seed = decode_seed(code);
  EXPECT_EQ(mosswork::format_seed(seed), code);
  EXPECT_EQ(comment.substr(0, at),
            "Random " + std::string(korvo::CATEGORY_NAMES[korvo::category_for_seed(seed)]));

  // The comment is in the saved state.
  std::string saved;
  clap_ostream_t stream{};
  stream.ctx = &saved;
  stream.write = [](const clap_ostream_t* s, const void* buffer, std::uint64_t size) -> std::int64_t {
    static_cast<std::string*>(s->ctx)->append(static_cast<const char*>(buffer), size);
    return static_cast<std::int64_t>(size);
  };
  ASSERT_TRUE(state_ext->save(plugin_, &stream));
  EXPECT_NE(saved.find(comment), std::string::npos);

  // From the same sound before it, the code rebuilds the same patch.
  {
    auto editor = main_->editor->try_borrow();
    ASSERT_TRUE((*editor)->undo());
    mosswork::random_patch(**editor, seed);
    for (std::uint32_t i = 0; i < patch.size(); ++i) EXPECT_EQ((*editor)->model().value(i), patch[i]) << i;
    EXPECT_EQ((*editor)->preset_status().comment, comment);
  }
}

// An output list that takes every event without allocating.
struct CountingOutput {
  clap_output_events_t list{};
  std::size_t count = 0;
  CountingOutput() {
    list.ctx = this;
    list.try_push = [](const clap_output_events_t* l, const clap_event_header_t*) {
      ++static_cast<CountingOutput*>(l->ctx)->count;
      return true;
    };
  }
};

TEST_F(EditorSide, ABusyRenderAllocatesNothing) {
  ASSERT_TRUE(mosswork::testing::allocation_counting_active());
  start();
  // Both layers with their arpeggiators, High quality, every effect and the limiter on;
  // notes, pedal, bend, wheel, pressure and parameter moves on the way.
  Score score;
  for (const ParamId on : {ParamId::chorus_on, ParamId::phaser_on, ParamId::delay_on, ParamId::reverb_on,
                           ParamId::dynamics_on, ParamId::limiter_on}) {
    score.param(0, row(on), 1.0);
  }
  score.param(0, row(ParamId::quality), 1.0);
  score.param(0, LAYER2_SWITCH, 1.0);
  score.param(0, row(ParamId::stack_width, 1), 2.0);
  for (std::uint32_t layer = 0; layer < 2; ++layer) {
    score.param(0, arp(layer, 0), 1.0);
    score.param(0, arp(layer, 2), 2.0 + layer);
    score.param(0, arp(layer, 6), 30.0);
  }
  for (const int key : {48, 55, 60, 64, 67}) score.note_on(100, static_cast<std::int16_t>(key), 0.8);
  score.midi(2000, 0xB0, 64, 127);
  score.midi(3000, 0xE0, 0x00, 0x60);
  score.midi(4000, 0xB0, 1, 100);
  score.midi(5000, 0xD0, 90, 0);
  score.param(6000, row(ParamId::cutoff), 3000.0);
  score.note_off(7000, 64);
  score.midi(9000, 0xB0, 64, 0);
  score.param(10000, arp(0, 0), 0.0);
  score.note_on(11000, 72, 0.5);
  score.param(12000, row(ParamId::quality), 0.0);

  // Everything a process call needs, made before the guard.
  constexpr std::uint32_t block = 256;
  constexpr std::size_t blocks = 64;
  const Song song{128.0, -0.5};
  std::vector<std::unique_ptr<InputEvents>> inputs;
  std::vector<clap_event_transport_t> transports;
  std::size_t next = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    const std::size_t at = b * block;
    inputs.push_back(std::make_unique<InputEvents>());
    for (; next < score.items().size() && score.items()[next].frame < at + block; ++next) {
      Score::Item item = score.items()[next];
      auto* header = reinterpret_cast<clap_event_header_t*>(item.bytes.data());
      header->time = static_cast<std::uint32_t>(item.frame - at);
      inputs.back()->push(*header);
    }
    transports.push_back(transport_at(song, at));
  }
  std::vector<float> left(block), right(block);
  float* channels[2] = {left.data(), right.data()};
  clap_audio_buffer_t output{};
  output.data32 = channels;
  output.channel_count = 2;
  CountingOutput out;
  const auto* params = ext<clap_plugin_params_t>(CLAP_EXT_PARAMS);
  InputEvents none;

  float loudest = 0.0f;
  std::size_t allocations = 0, failures = 0;
  {
    mosswork::testing::AllocationGuard guard;
    for (std::size_t b = 0; b < blocks; ++b) {
      clap_process_t p{};
      p.steady_time = static_cast<std::int64_t>(b * block);
      p.frames_count = block;
      p.transport = &transports[b];
      p.audio_outputs = &output;
      p.audio_outputs_count = 1;
      p.in_events = inputs[b]->clap();
      p.out_events = &out.list;
      if (plugin_->process(plugin_, &p) != CLAP_PROCESS_CONTINUE) ++failures;
      for (std::uint32_t i = 0; i < block; ++i) loudest = std::max(loudest, std::fabs(left[i]));
    }
    params->flush(plugin_, none.clap(), &out.list);
    allocations = guard.allocations();
  }
  EXPECT_EQ(failures, 0u);
  EXPECT_EQ(allocations, 0u);
  EXPECT_GT(loudest, 0.05f) << "the render played";
}

}  // namespace
}  // namespace mosswork::clap_host::testing
