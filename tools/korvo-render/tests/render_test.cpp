// korvo-render end to end through the real korvo-7b.clap: the demo script's WAV file, the
// options that shape it, a saved state, and mistakes that stop a render before it writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "../note_script.h"
#include "../render.h"
#include "../wav_writer.h"
#include "test_files.h"
#include "tools/clap-host/clap_host.h"
#include "wav_read.h"

namespace korvo::render::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Points at the real plug-in by default; each test then overrides only the fields it studies, so
// every other option keeps its RenderOptions default.
RenderOptions options_for(const std::string& script_path, const std::string& out_path) {
  RenderOptions options;
  options.plugin_path = host_path(KORVO_CLAP_PATH);
  options.script_path = script_path;
  options.out_path = out_path;
  return options;
}

// Works out the expected length on its own by reading the script (at most 1 MiB) and planning it,
// so render() is checked against that plan.
std::uint64_t planned_frames(const std::string& script_path, std::uint32_t rate, double tail) {
  const auto text = read_file(script_path, 1 << 20);
  EXPECT_TRUE(text.has_value());
  const auto script = parse_script(*text);
  EXPECT_TRUE(script.has_value());
  const auto plan = plan_render(*script, rate, tail);
  EXPECT_TRUE(plan.has_value());
  return plan->frames;
}

// Reads the file back and checks it is the stereo float WAV of the given shape.
std::optional<WavFile> read_back(const std::string& path, std::uint32_t rate, std::uint64_t frames) {
  // A read or parse failure is recorded and returns nothing, so callers can ASSERT on the
  // optional.
  const auto bytes = read_file(path, 1u << 30);
  if (!bytes) {
    ADD_FAILURE() << bytes.error();
    return std::nullopt;
  }
  std::string why;
  auto wav = parse_wav(*bytes, &why);
  if (!wav) {
    ADD_FAILURE() << path << ": " << why;
    return std::nullopt;
  }
  // Format 3 with 32 bits means float samples, the only kind parse_wav decodes.
  EXPECT_EQ(wav->format, 3);
  EXPECT_EQ(wav->channels, 2);
  EXPECT_EQ(wav->bits, 32);
  EXPECT_EQ(wav->sample_rate, rate);
  EXPECT_EQ(wav->frames(), frames);
  EXPECT_EQ(wav->fact_frames, std::optional<std::uint32_t>(static_cast<std::uint32_t>(frames)));
  // The file size ties the header constants to the data: for the 1100-frame probe file it must
  // equal WAV_HEADER_BYTES plus 1100 times WAV_BYTES_PER_FRAME.
  EXPECT_EQ(bytes->size(), WAV_HEADER_BYTES + frames * WAV_BYTES_PER_FRAME);
  return wav;
}

TEST(Render, TheDemoRendersToAWavFileOfItsLength) {
  ScratchFolder folder;
  const std::string demo = host_path(KORVO_RENDER_DEMO);
  const auto options = options_for(demo, folder.file("demo.wav"));
  // At 48000 Hz, 480000 frames are exactly 10 seconds, which is why audio_seconds below must be
  // 10.0.
  const std::uint64_t frames = planned_frames(demo, 48000, DEFAULT_TAIL_SECONDS);
  // The demo is a phrase of about eight seconds, then the default tail.
  EXPECT_EQ(frames, 480000u);

  const auto result = render(options);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(result->frames, frames);
  EXPECT_DOUBLE_EQ(result->audio_seconds, 10.0);
  EXPECT_GE(result->cpu_seconds, 0.0);
  EXPECT_GT(result->wall_seconds, 0.0);
  // The real plug-in must get through the whole render without writing anything to its log.
  EXPECT_THAT(result->plugin_log, ::testing::IsEmpty());

  const auto wav = read_back(options.out_path, 48000, frames);
  ASSERT_TRUE(wav.has_value());
  // The reported peak and finiteness are those of the file.
  float peak = 0.0f;
  std::uint64_t non_finite = 0;
  // Non-finite samples are counted separately and kept out of the peak, so both numbers can be
  // compared with the result's.
  for (const float s : wav->samples) {
    if (std::isfinite(s)) {
      peak = std::fmax(peak, std::fabs(s));
    } else {
      ++non_finite;
    }
  }
  EXPECT_EQ(peak, result->peak);
  EXPECT_EQ(non_finite, result->non_finite_samples);
  EXPECT_EQ(non_finite, 0u);
}

TEST(Render, EventsLandOnTheirFramesInOrderWithTheTransportWhateverTheBlockSize) {
  // The probe plug-in writes its state instead of sound (see probe_plugin.cpp): notes held,
  // the last key and velocity, parameter id 101, and the song position in beats.
  ScratchFolder folder;
  // At 120 beats per minute and 1000 Hz a beat is 500 frames, so beat 0.5 is frame 250, and 0.25 s
  // is also 250 frames. The last release at frame 1000 plus a 0.1 s tail gives the 1100 frames
  // read back.
  const std::string script = folder.write("probe.notes",
                                          "tempo 120\n"
                                          "note 1 60 1 1\n"           // frames 500 to 1000
                                          "note 0 60 0.5 1\n"         // 0 to 500
                                          "note 0.5 64 0.25 0.25s\n"  // 250 to 500
                                          "param 1 1 3\n"             // index 1 (id 101) at 500
                                          "param 0.5s 0 7\n");        // index 0 (id 100): not shown
  // Each value is 100000 × param + 1000 × held + key + velocity / 2. From frame 500 the change
  // adds 300000, the two earlier notes end, and the new key 60 at velocity 1 adds 1000 + 60 + 0.5,
  // for 301060.5.
  auto expected_left = [](std::size_t f) -> float {
    if (f < 250) return 1060.25f;    // one note, key 60, velocity 0.5
    if (f < 500) return 2064.125f;   // two notes, key 64, velocity 0.25
    if (f < 1000) return 301060.5f;  // the change, both releases, then key 60 again at velocity 1
    return 300060.5f;                // released
  };
  // Block sizes that split events across blocks (1, 7), put block edges on event frames (250, 500)
  // or cover the whole render (8192) must all give the same file.
  for (const std::uint32_t block : {1u, 7u, 64u, 250u, 500u, 8192u}) {
    SCOPED_TRACE(::testing::Message() << "blocks of " << block);
    auto options = options_for(script, folder.file("probe.wav"));
    options.plugin_path = host_path(KORVO_RENDER_PROBE);
    // A rate of 1000 Hz makes each frame number equal to a millisecond.
    options.sample_rate = 1000;
    options.block_frames = block;
    options.tail_seconds = 0.1;
    const auto result = render(options);
    ASSERT_TRUE(result.has_value()) << result.error();
    const auto wav = read_back(options.out_path, 1000, 1100);
    ASSERT_TRUE(wav.has_value());
    int wrong = 0;
    // The loop stops after five mismatches, so a broken block split does not flood the output.
    for (std::size_t f = 0; f < wav->frames() && wrong < 5; ++f) {
      if (wav->samples[2 * f] != expected_left(f)) {
        ADD_FAILURE() << "frame " << f << ": left " << wav->samples[2 * f] << ", expected " << expected_left(f);
        ++wrong;
      }
      // The right channel is the song position: 120 bpm at 1000 Hz advances 0.002 beats per frame,
      // so frame 500 should read beat 1.
      if (std::fabs(wav->samples[2 * f + 1] - 0.002f * static_cast<float>(f)) > 1e-5f) {
        ADD_FAILURE() << "frame " << f << ": beat position " << wav->samples[2 * f + 1];
        ++wrong;
      }
    }
  }
}

// A preset's values reach the plug-in at the first frame, before the script's own
// events, and a script given as text plays like a file.
TEST(Render, StartValuesComeFirstAndAScriptCanBeText) {
  ScratchFolder folder;
  auto options = options_for("(phrase)", folder.file("start.wav"));
  options.plugin_path = host_path(KORVO_RENDER_PROBE);
  options.script_text = "tempo 120\nnote 0 60 0.5 1\nparam 1 1 3\n";
  // Id 101 starts at 4, ahead of the script's change to 3 at beat 1, which is frame 500.
  options.start_values = {{101, 4.0}};
  options.sample_rate = 1000;
  options.tail_seconds = 0.1;
  const auto result = render(options);
  ASSERT_TRUE(result.has_value()) << result.error();
  const auto wav = read_back(options.out_path, 1000, 600);
  ASSERT_TRUE(wav.has_value());
  // Frame 0 gives 4 × 100000 plus 1000 for one held note, 60 for the key and 0.25 for half of
  // velocity 0.5, which is 401060.25.
  EXPECT_EQ(wav->samples[0], 401060.25f);         // value 4, one note, key 60, velocity 0.5
  // Frame 550 comes after the note ends and the change lands at frame 500: 3 × 100000 + 60 + 0.25.
  // The last key and velocity stay after the release.
  EXPECT_EQ(wav->samples[2 * 550], 300060.25f);  // the script's change at beat 1
}

TEST(Render, RateBlockSizeAndTailShapeTheFile) {
  ScratchFolder folder;
  struct Case {
    std::uint32_t rate;
    std::uint32_t block;
    double tail;
  };
  const std::string script = folder.write("short.notes", "tempo 150\nnote 0 60 1 1\nnote 0.5 67 0.5 0.3s\n");
  // The cases mix rates and include a one-frame block, a block longer than the render and a zero
  // tail.
  for (const Case c : {Case{44100, 100, 0.5}, Case{96000, 8192, 0.0}, Case{8000, 1, 0.125}, Case{22050, 333, 1.0}}) {
    SCOPED_TRACE(::testing::Message() << c.rate << " Hz, blocks of " << c.block << ", tail " << c.tail);
    auto options = options_for(script, folder.file("short.wav"));
    options.sample_rate = c.rate;
    options.block_frames = c.block;
    options.tail_seconds = c.tail;
    const auto result = render(options);
    ASSERT_TRUE(result.has_value()) << result.error();
    const std::uint64_t frames = planned_frames(script, c.rate, c.tail);
    // The last release at 0.2 s + 0.3 s = 0.5 s, then the tail.
    EXPECT_EQ(frames, static_cast<std::uint64_t>(std::llround((0.5 + c.tail) * c.rate)) + (c.tail == 0.0 ? 1 : 0));
    EXPECT_EQ(result->frames, frames);
    // Only the checks inside read_back count here; the file it returns is not inspected.
    read_back(options.out_path, c.rate, frames);
  }
}

TEST(Render, ASavedStateIsLoadedAndADamagedOneRefused) {
  ScratchFolder folder;
  // A state saved by the plug-in itself, after a parameter change.
  std::vector<std::uint8_t> saved;
  {
    // The module is loaded directly through the host library, so the state bytes come from the
    // plug-in's own save and not from korvo-render.
    auto module = mosswork::clap_host::Module::load(host_path(KORVO_CLAP_PATH));
    ASSERT_TRUE(module.has_value()) << module.error();
    ASSERT_TRUE((*module)->init());
    {
      // The inner scope destroys the instance and the host before the module is deinitialised
      // below.
      mosswork::clap_host::Host host;
      auto instance = mosswork::clap_host::Instance::create(**module, host);
      ASSERT_NE(instance, nullptr);
      ASSERT_TRUE(instance->init());
      mosswork::clap_host::InputEvents in;
      // A parameter change is flushed into the instance before the save, so the state is taken
      // after a change rather than straight after init.
      in.param_value(0, 4, 0.25);
      mosswork::clap_host::OutputEvents out;
      instance->flush(in, out);
      auto blob = instance->save_state();
      ASSERT_TRUE(blob.has_value());
      saved = *blob;
    }
    (*module)->deinit();
  }
  ASSERT_FALSE(saved.empty());
  const std::string script = folder.write("one.notes", "note 0 60 1 0.5s\n");
  auto options = options_for(script, folder.file("state.wav"));
  options.state_path = folder.write("good.state", std::string(saved.begin(), saved.end()));
  const auto result = render(options);
  ASSERT_TRUE(result.has_value()) << result.error();
  read_back(options.out_path, 48000, result->frames);

  // The same bytes cut short, and bytes that are no state at all.
  for (const std::string& bad : {std::string(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(saved.size() / 2)),
                                 std::string("not a state"), std::string()}) {
    // Half of the good bytes, plain text and an empty file must each be refused with the state
    // path in the message, and no WAV file may be left behind.
    auto damaged = options_for(script, folder.file("damaged.wav"));
    damaged.state_path = folder.write("bad.state", bad);
    const auto refused = render(damaged);
    ASSERT_FALSE(refused.has_value());
    EXPECT_THAT(refused.error(), StartsWith(*damaged.state_path + ": the plug-in refused this state"));
    EXPECT_FALSE(folder.exists("damaged.wav"));
  }
}

TEST(Render, MistakesStopTheRenderWithAReasonAndNoFile) {
  ScratchFolder folder;
  struct Case {
    std::string name;
    std::string script;
    std::function<void(RenderOptions&)> change;
    std::function<std::string(const RenderOptions&)> message;  // what the error starts with
  };
  // Each case gives only the start of the error, since some messages continue with details such as
  // the parameter count or name. In "hour", a note at 0 lasting 3590 s plus an 11 s tail makes
  // 3601 s, which render refuses.
  const std::vector<Case> cases = {
      {"syntax", "note 0 60 1 1\nnote 1 200 1 1\n", nullptr,
       [](const RenderOptions& o) { return o.script_path + ":2: key '200' is outside 0 to 127"; }},
      {"index", "# first\nparam 0 100000 0\n", nullptr,
       [](const RenderOptions& o) { return o.script_path + ":2: the plug-in has no parameter at index 100000 (it has "; }},
      {"value", "param 0 4 2\n", nullptr,
       [](const RenderOptions& o) { return o.script_path + ":1: value 2 is outside the range of parameter 4 \""; }},
      {"nan", "param 0 4 nan\n", nullptr,
       [](const RenderOptions& o) { return o.script_path + ":1: value 'nan' is not a number"; }},
      {"hour", "note 0 60 1 3590s\n", [](RenderOptions& o) { o.tail_seconds = 11.0; },
       [](const RenderOptions& o) { return o.script_path + ": the render would last 3601.000000 seconds"; }},
      {"no script", "", [](RenderOptions& o) { o.script_path += ".missing"; },
       [](const RenderOptions& o) { return "cannot open " + o.script_path; }},
      {"no module", "note 0 60 1 1\n", [](RenderOptions& o) { o.plugin_path = o.script_path + ".clap"; },
       [](const RenderOptions& o) { return "cannot load " + o.plugin_path; }},
      {"not a module", "note 0 60 1 1\n", [](RenderOptions& o) { o.plugin_path = o.script_path; },
       [](const RenderOptions& o) { return "cannot load " + o.plugin_path; }},
      {"rate", "note 0 60 1 1\n", [](RenderOptions& o) { o.sample_rate = 800; },
       [](const RenderOptions&) { return "the plug-in refused to activate at 800 Hz with blocks of 512 frames"; }},
      {"block", "note 0 60 1 1\n", [](RenderOptions& o) { o.block_frames = 0; },
       [](const RenderOptions&) { return "the block size must be between 1 and 8192 frames"; }},
      {"no state", "note 0 60 1 1\n", [](RenderOptions& o) { o.state_path = o.script_path + ".state"; },
       [](const RenderOptions& o) { return "cannot open " + *o.state_path; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Scripts and outputs are named per case, so a file left by one case cannot hide a failure in
    // another.
    auto options = options_for(folder.write(c.name + ".notes", c.script), folder.file(c.name + ".wav"));
    // A case with a null change runs with the options exactly as built.
    if (c.change) c.change(options);
    const auto result = render(options);
    ASSERT_FALSE(result.has_value());
    EXPECT_THAT(result.error(), StartsWith(c.message(options)));
    // No output file may exist, which shows each mistake is caught before any output is created.
    EXPECT_FALSE(folder.exists(c.name + ".wav"));
  }
}

TEST(Render, APluginRefusalCarriesWhatThePluginLogged) {
  ScratchFolder folder;
  auto options = options_for(folder.write("a.notes", "note 0 60 1 1\n"), folder.file("a.wav"));
  // The real plug-in refuses to activate at 1,000,000 Hz, and the render error must carry the
  // plug-in's log line on its own indented line.
  options.sample_rate = 1000000;
  ::testing::internal::CaptureStderr();  // the plug-in also says it on stderr
  const auto result = render(options);
  ::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(result.has_value());
  EXPECT_THAT(result.error(), HasSubstr("\n  plug-in log: unsupported sample rate"));
}

}  // namespace
}  // namespace korvo::render::testing
