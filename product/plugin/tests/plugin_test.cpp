// korvo-7b through the CLAP glue: its preset folder, host parameter events
// against its table, and the audio road of a whole instance.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "mosswork-clap/appdata.h"
#include "mosswork-clap/entry.h"
#include "mosswork-clap/host_events.h"
#include "mosswork-clap/testing/events.h"
#include "product/params/param_table.h"
#include "product/plugin/description.h"
#include "support/testing/alloc_guard.h"
#include "support/thread_roles.h"
#include "support/testing/sound_measures.h"

namespace mosswork {
namespace {

// Every test reaches the plug-in through this one entry, so each test that calls init here also
// calls deinit before it ends.
const clap_plugin_entry_t& plugin_entry() { return ProductEntry<korvo::product>::entry; }
const char* const plugin_id = korvo::product.descriptor.id;

// Takes the vendor and name from the product descriptor, so a test passes only the app-data
// location, and the expected folder is appdata / vendor / name / "Presets".
std::optional<std::filesystem::path> user_presets_folder(const std::optional<std::filesystem::path>& appdata) {
  return mosswork::user_presets_folder(appdata, korvo::product.descriptor.vendor, korvo::product.descriptor.name);
}

TEST(UserPresetsFolder, OnlyAnAbsoluteAppDataGivesAFolder) {
#if defined(_WIN32)
  // The user folder holds a non-ASCII character, so the expected path also checks that such a name
  // survives being joined.
  const std::filesystem::path appdata = L"C:\\Users\\J\u00f6rg\\AppData\\Roaming";
  // On Windows a path rooted without a drive, or with a drive but no root, is not absolute, and
  // neither is the empty path.
  const std::filesystem::path not_absolute[] = {"", "relative", "\\rooted-without-drive", "C:drive-relative"};
#else
  const std::filesystem::path appdata = "/home/j\xC3\xB6rg/.config";
  const std::filesystem::path not_absolute[] = {"", "relative", "./here"};
#endif
  EXPECT_EQ(user_presets_folder(appdata), appdata / "Tarvik Labs" / "korvo-7b" / "Presets");
  // No app-data location gives no folder at all, not a relative fallback.
  EXPECT_FALSE(user_presets_folder(std::nullopt).has_value());
  for (const auto& path : not_absolute) EXPECT_FALSE(user_presets_folder(path).has_value()) << path;
}

using clap_testing::param_event;

using clap_testing::note;

TEST(ReadParamEvent, ClampsAndDropsWhatIsNotAFiniteValueForARow) {
  const auto table = korvo::param_table();
  // read_param_event needs the id map that validation builds, so a table that fails validation
  // stops the test here.
  const auto id_map = validate_param_table(table);
  ASSERT_TRUE(id_map.has_value());
  struct Case {
    clap_id id;
    double value;
    // The expected pair is what read_param_event answers for an accepted event; in every case here
    // its first member equals the event's id.
    std::optional<std::pair<std::uint32_t, float>> result;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // Row 4 clamps to 0..1 and row 19 clamps at 16000, so huge values of either sign land on an end
  // of the range. Row 0 turns 2.5 into 3.0. NaN and both infinities are dropped rather than
  // clamped, as are an id with no row (395) and CLAP_INVALID_ID.
  const Case cases[] = {
      {4, 2.0, std::pair{4u, 1.0f}},      {4, -1e300, std::pair{4u, 0.0f}},  {19, 1e300, std::pair{19u, 16000.0f}},
      {0, 2.5, std::pair{0u, 3.0f}},      {4, std::nan(""), std::nullopt},   {4, inf, std::nullopt},
      {4, -inf, std::nullopt},            {395, 0.5, std::nullopt},          {CLAP_INVALID_ID, 0.5, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto e = param_event(c.id, c.value);
    // The id and value are streamed so that a failure names its case.
    EXPECT_EQ(read_param_event(e.header, *id_map, table), c.result) << c.id << " " << c.value;
  }
  auto other_space = param_event(4, 0.5);
  // An event outside the core event space is dropped even though its id and value are good.
  other_space.header.space_id = 1;
  EXPECT_FALSE(read_param_event(other_space.header, *id_map, table).has_value());
  auto modulation = param_event(4, 0.5);
  // Only plain value events are read, so a modulation event for the same row is dropped.
  modulation.header.type = CLAP_EVENT_PARAM_MOD;
  EXPECT_FALSE(read_param_event(modulation.header, *id_map, table).has_value());
}

// Output events are counted, not kept, so the list itself never allocates.
struct CountingOutput {
  clap_output_events_t list{};
  int count = 0;
  CountingOutput() {
    // The captureless lambdas reach the object only through ctx, so a copy or move of this struct
    // would leave ctx pointing at the old one.
    list.ctx = this;
    list.try_push = [](const clap_output_events_t* l, const clap_event_header_t*) {
      ++static_cast<CountingOutput*>(l->ctx)->count;
      return true;
    };
  }
};

struct FixedInput {
  std::vector<clap_event_param_value_t> events;
  clap_input_events_t list{};
  FixedInput() {
    // Set up as in CountingOutput, ctx ties the list to this object, so it must not be copied or
    // moved after construction.
    list.ctx = this;
    list.size = [](const clap_input_events_t* l) {
      return static_cast<std::uint32_t>(static_cast<FixedInput*>(l->ctx)->events.size());
    };
    list.get = [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
      // No bounds check: the caller must keep i below size().
      return &static_cast<FixedInput*>(l->ctx)->events[i].header;
    };
  }
};

TEST(AudioThread, ProcessAndTheActiveFlushDoNotAllocate) {
  // Without allocation counting the guard below would read zero whatever happens, and the test
  // would prove nothing.
  ASSERT_TRUE(testing::allocation_counting_active());
  const clap_plugin_entry_t& entry = plugin_entry();
  ASSERT_TRUE(entry.init(""));
  const auto* factory = static_cast<const clap_plugin_factory_t*>(entry.get_factory(CLAP_PLUGIN_FACTORY_ID));
  clap_host_t host{};
  host.clap_version = CLAP_VERSION_INIT;
  // A host that offers no extensions, so the plug-in must run without any host support.
  host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
  const clap_plugin_t* plugin = factory->create_plugin(factory, &host, plugin_id);
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  // An edit waiting in the bridge (the page setting of construction) and a state load's full resend.
  ASSERT_TRUE(plugin->activate(plugin, 48000.0, 1, 512));
  ASSERT_TRUE(plugin->start_processing(plugin));

  FixedInput in;
  // This gives sixteen events for ids 0, 16, ..., 240 (t stays below 395), all with value 0.5.
  for (std::uint32_t t = 0; t < 256; t += 16) in.events.push_back(param_event(t % 395, 0.5));
  in.events[0].header.time = 0;
  CountingOutput out;
  // The 256-frame blocks stay within the 512 maximum given to activate.
  std::vector<float> left(256), right(256);
  float* channels[2] = {left.data(), right.data()};
  clap_audio_buffer_t output{};
  output.data32 = channels;
  output.channel_count = 2;
  clap_process_t process{};
  process.frames_count = 256;
  process.audio_outputs = &output;
  process.audio_outputs_count = 1;
  process.in_events = &in.list;
  process.out_events = &out.list;
  // The extension is looked up outside the guarded scope, so only process, flush and reset are
  // measured.
  const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  {
    testing::AllocationGuard guard;
    // The same sixteen events are delivered again in each of the four blocks.
    for (int block = 0; block < 4; ++block) EXPECT_EQ(plugin->process(plugin, &process), CLAP_PROCESS_CONTINUE);
    // This flush runs while the instance is active, so it exercises the audio-side path.
    params->flush(plugin, &in.list, &out.list);
    plugin->reset(plugin);
    // The guard counts allocations made since it was constructed in this scope.
    EXPECT_EQ(guard.allocations(), 0u);
  }
  // Teardown runs in the reverse order of setup.
  plugin->stop_processing(plugin);
  plugin->deactivate(plugin);
  plugin->destroy(plugin);
  entry.deinit();
}

// An input list that mixes notes and parameter values, in the order given.
struct MixedInput {
  union Event {
    clap_event_header_t header;
    clap_event_note_t note;
    clap_event_param_value_t param;
  };
  std::vector<Event> events;
  clap_input_events_t list{};
  MixedInput() {
    list.ctx = this;
    list.size = [](const clap_input_events_t* l) {
      return static_cast<std::uint32_t>(static_cast<MixedInput*>(l->ctx)->events.size());
    };
    list.get = [](const clap_input_events_t* l, std::uint32_t i) -> const clap_event_header_t* {
      return &static_cast<MixedInput*>(l->ctx)->events[i].header;
    };
  }
  void add(const clap_event_note_t& e, std::uint32_t time) {
    // push_back may reallocate, so add events only before the list is handed to process; after
    // that, pointers from get would go stale.
    events.push_back(Event{.note = e});
    events.back().header.time = time;
  }
  void add(const clap_event_param_value_t& e, std::uint32_t time) {
    events.push_back(Event{.param = e});
    events.back().header.time = time;
  }
};

// One activated instance played block by block through process().
class Played {
 public:
  // The constructor uses EXPECT rather than ASSERT, because ASSERT only returns early from void
  // functions.
  Played() {
    EXPECT_TRUE(plugin_entry().init(""));
    const auto* factory =
        static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
    host_.clap_version = CLAP_VERSION_INIT;
    host_.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
    plugin_ = factory->create_plugin(factory, &host_, plugin_id);
    EXPECT_TRUE(plugin_->init(plugin_));
    EXPECT_TRUE(plugin_->activate(plugin_, 48000.0, 1, 512));
    EXPECT_TRUE(plugin_->start_processing(plugin_));
  }
  ~Played() {
    plugin_->stop_processing(plugin_);
    plugin_->deactivate(plugin_);
    plugin_->destroy(plugin_);
    plugin_entry().deinit();
  }
  // Renders `blocks` blocks of 256 frames, `in` at the first; answers the last block's peak.
  float play(int blocks, MixedInput* in = nullptr) {
    std::vector<float> left(256), right(256);
    float* channels[2] = {left.data(), right.data()};
    clap_audio_buffer_t output{};
    output.data32 = channels;
    output.channel_count = 2;
    CountingOutput out;
    // Blocks after the first get this empty list, so the events in `in` arrive once.
    MixedInput none;
    for (int block = 0; block < blocks; ++block) {
      clap_process_t process{};
      process.frames_count = 256;
      process.audio_outputs = &output;
      process.audio_outputs_count = 1;
      process.in_events = block == 0 && in != nullptr ? &in->list : &none.list;
      process.out_events = &out.list;
      EXPECT_EQ(plugin_->process(plugin_, &process), CLAP_PROCESS_CONTINUE);
      // Only the left channel is recorded into sound.
      sound.insert(sound.end(), left.begin(), left.end());
    }
    // The buffers are reused each block, so this peak is the last block's.
    return testing::peak(left);
  }

  // Grows across play calls, so it holds one instance's whole render.
  std::vector<float> sound;  // everything rendered

 private:
  clap_host_t host_{};
  const clap_plugin_t* plugin_ = nullptr;
};

TEST(Process, AnEventListedBeforeAnEarlierOneTakesEffectAtTheCurrentFrame) {
  // Hosts list events in time order. One that does not must still get each frame
  // rendered once, so the plug-in's clock stays with the host's: an edit listed at
  // frame 100 after one at frame 200 sounds as if both came at frame 200.
  const ParamSpec& row = korvo::param_table()[4];  // set to the value it already has
  const auto edit = param_event(row.id, row.default_value);

  auto render = [&](bool in_order) {
    Played played;
    MixedInput in;
    in.add(note(CLAP_EVENT_NOTE_ON, 0, 0, 57, 1.0), 0);
    in.add(edit, 200);
    // In the unsorted render the second edit claims frame 100 after one at frame 200.
    in.add(edit, in_order ? 200 : 100);
    played.play(1, &in);
    // Three blocks in all, 768 samples per render.
    played.play(2);
    return played.sound;
  };
  const std::vector<float> in_order = render(true);
  const std::vector<float> unsorted = render(false);
  ASSERT_EQ(in_order.size(), unsorted.size());
  // A silent render would match trivially, so there must be sound.
  EXPECT_GT(testing::rms(in_order), 0.01);
  std::size_t differing = 0;
  // Counts sample-exact differences; any drift in the plug-in's clock shows here.
  for (std::size_t i = 0; i < in_order.size(); ++i) differing += in_order[i] != unsorted[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u);
}

clap_event_note_t with_id(clap_event_note_t e, std::int32_t id) {
  e.note_id = id;
  return e;
}

TEST(Process, MinusOneEndsEveryNoteItMatchesAndANoteIdNarrowsItToItsOwnKeys) {
  Played played;
  MixedInput chord;
  // Two notes, ids 7 and 8 on keys 60 and 67, and ten blocks to let them reach full level.
  chord.add(with_id(note(CLAP_EVENT_NOTE_ON, 0, 0, 60, 1.0), 7), 0);
  chord.add(with_id(note(CLAP_EVENT_NOTE_ON, 0, 0, 67, 1.0), 8), 0);
  ASSERT_GT(played.play(10, &chord), 0.05f);
  MixedInput unknown;
  // A -1 in the three middle arguments matches anything, so only the note id narrows the choke.
  unknown.add(with_id(note(CLAP_EVENT_NOTE_CHOKE, -1, -1, -1, 0.0), 9), 0);
  EXPECT_GT(played.play(4, &unknown), 0.05f) << "an id that started nothing ends nothing";
  MixedInput first;
  first.add(with_id(note(CLAP_EVENT_NOTE_CHOKE, -1, -1, -1, 0.0), 7), 0);
  EXPECT_GT(played.play(4, &first), 0.05f) << "id 8 still sounds";
  MixedInput second;
  // The first middle argument is 0 here rather than -1, yet with id 8 it still ends the remaining
  // note.
  second.add(with_id(note(CLAP_EVENT_NOTE_CHOKE, 0, -1, -1, 0.0), 8), 0);
  EXPECT_LT(played.play(4, &second), 0.02f) << "choked at once: 20 ms on, only the output stage's tail";

  // A host's "stop everything": a note off for every channel and key.
  ASSERT_GT(played.play(10, &chord), 0.05f);
  MixedInput all_off;
  // The note off matches every note, including both held ones.
  all_off.add(note(CLAP_EVENT_NOTE_OFF, -1, -1, -1, 0.0), 0);
  // After one block the release is still sounding, which tells it apart from a choke.
  EXPECT_GT(played.play(1, &all_off), 0.05f) << "a release, not a choke";
  // 188 blocks of 256 frames is 48128 frames, just over one second at 48 kHz.
  EXPECT_LT(played.play(188), 1e-3f) << "released within a second";
}

TEST(ThreadChecks, ACallOnTheWrongThreadStopsTheProcessInTheSanitizerBuilds) {
  // THREAD_CHECKS is compiled in only for the sanitizer builds; elsewhere the call would not die
  // and the test would fail.
  if (!THREAD_CHECKS) GTEST_SKIP() << "checks are compiled in the sanitizer builds only";
  ASSERT_TRUE(plugin_entry().init(""));
  const auto* factory = static_cast<const clap_plugin_factory_t*>(plugin_entry().get_factory(CLAP_PLUGIN_FACTORY_ID));
  clap_host_t host{};
  host.clap_version = CLAP_VERSION_INIT;
  host.get_extension = [](const clap_host_t*, const char*) -> const void* { return nullptr; };
  const clap_plugin_t* plugin = factory->create_plugin(factory, &host, plugin_id);
  ASSERT_TRUE(plugin->init(plugin));
  const auto* params = static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  double value = 0.0;
  // EXPECT_DEATH runs the statement in a child process. The spawned thread is not the main thread,
  // so get_value must abort with a message that matches this pattern.
  EXPECT_DEATH(std::thread([&] { params->get_value(plugin, 4, &value); }).join(),
               "main-thread call on another thread: params.get_value");
  // The instance was never activated, so destroy follows init directly.
  plugin->destroy(plugin);
  plugin_entry().deinit();
}

}  // namespace
}  // namespace mosswork
