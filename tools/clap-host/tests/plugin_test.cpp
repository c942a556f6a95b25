// The plug-in as a host sees it: descriptor, factory, extensions, ports and parameters.

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "fixture.h"
#include "product/params/param_table.h"

namespace mosswork::clap_host::testing {
namespace {

using ::testing::ElementsAre;

// Exactly one descriptor: index 1 is past the count and yields null.
TEST(Factory, OffersOneDescriptorWithTheProductsStrings) {
  auto module = load_module();
  ASSERT_NE(module, nullptr);
  EXPECT_TRUE(clap_version_is_compatible(module->entry().clap_version));
  ASSERT_TRUE(module->init());
  const clap_plugin_factory_t* factory = module->plugin_factory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
  const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->clap_version.major, 1u);
  EXPECT_EQ(d->clap_version.minor, 2u);
  EXPECT_EQ(d->clap_version.revision, 2u);
  EXPECT_STREQ(d->id, "labs.tarvik.korvo7b");
  EXPECT_STREQ(d->name, "korvo-7b");
  EXPECT_STREQ(d->vendor, "Tarvik Labs");
  EXPECT_STREQ(d->version, "0.1.4");
  EXPECT_STREQ(d->url, "");
  EXPECT_STREQ(d->manual_url, "");
  EXPECT_STREQ(d->support_url, "");
  EXPECT_STREQ(d->description, "");
  std::vector<std::string> features;
  // Features are a null-terminated array of strings, collected in order.
  for (const char* const* f = d->features; *f != nullptr; ++f) features.emplace_back(*f);
  EXPECT_THAT(features, ElementsAre("instrument", "synthesizer", "stereo"));

  // Only the plug-in factory, only the exact id.
  for (const char* id : {"clap.plugin-factory-info-as-vst3", "clap.plugin-factory-info-as-vst3/1",
                         "clap.plugin-factory-info-as-auv2", "clap.preset-discovery-factory/2",
                         "clap.plugin-factory ", ""}) {
    // Other factory ids, a trailing space and the empty string all yield null.
    EXPECT_EQ(module->get_factory(id), nullptr) << id;
  }
  Host host;
  // Ids are matched exactly and case-sensitively: an extra character, a truncated id, upper case
  // and the empty id are refused.
  for (const char* id : {"labs.tarvik.korvo7b!", "labs.tarvik.korvo7", "LABS.TARVIK.KORVO7B", ""}) {
    EXPECT_EQ(factory->create_plugin(factory, host.clap(), id), nullptr) << id;
  }
  const clap_plugin_t* plugin = factory->create_plugin(factory, host.clap(), "labs.tarvik.korvo7b");
  ASSERT_NE(plugin, nullptr);
  // The plug-in carries the same descriptor pointer the factory handed out.
  EXPECT_EQ(plugin->desc, d);
  // The instance is destroyed before deinit.
  plugin->destroy(plugin);
  module->deinit();
}

using Extensions = PluginTest;

// Near-miss ids are listed too: a trailing space, a version suffix and upper case must not match.
TEST_F(Extensions, SevenIdsAnswerAndEveryOtherIsNull) {
  for (const char* id : {"clap.gui", "clap.state", "clap.params", "clap.note-ports", "clap.audio-ports",
                         "clap.latency", "clap.timer-support"}) {
    EXPECT_NE(plugin().extension(id), nullptr) << id;
  }
  for (const char* id : {"clap.note-name", "clap.render", "clap.voice-info", "clap.tail", "clap.params.draft",
                         "clap.gui ", "clap.state-context/2", "clap.posix-fd-support", "", "CLAP.GUI"}) {
    EXPECT_EQ(plugin().extension(id), nullptr) << id;
  }
}

// Audio is output only: no input ports, one stereo output.
TEST_F(Extensions, PortsAndLatency) {
  const auto* audio = plugin().ext<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->count(plugin().plugin(), true), 0u);
  EXPECT_EQ(audio->count(plugin().plugin(), false), 1u);
  clap_audio_port_info_t a;
  // Filling with 0x5A makes any field the plug-in does not write show up instead of passing as
  // zero.
  std::memset(&a, 0x5A, sizeof a);
  ASSERT_TRUE(audio->get(plugin().plugin(), 0, false, &a));
  EXPECT_EQ(a.id, 0u);
  EXPECT_STREQ(a.name, "main");
  EXPECT_EQ(a.flags, static_cast<std::uint32_t>(CLAP_AUDIO_PORT_IS_MAIN));
  EXPECT_EQ(a.channel_count, 2u);
  ASSERT_NE(a.port_type, nullptr);
  EXPECT_STREQ(a.port_type, "stereo");
  EXPECT_EQ(a.in_place_pair, CLAP_INVALID_ID);
  // The wrong direction or an index past the count is refused.
  EXPECT_FALSE(audio->get(plugin().plugin(), 0, true, &a));
  EXPECT_FALSE(audio->get(plugin().plugin(), 1, false, &a));

  const auto* notes = plugin().ext<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
  ASSERT_NE(notes, nullptr);
  // Note ports are the reverse of audio: one input, no output.
  EXPECT_EQ(notes->count(plugin().plugin(), true), 1u);
  EXPECT_EQ(notes->count(plugin().plugin(), false), 0u);
  clap_note_port_info_t n;
  // Same non-zero fill as above, so unwritten fields are caught.
  std::memset(&n, 0x5A, sizeof n);
  ASSERT_TRUE(notes->get(plugin().plugin(), 0, true, &n));
  EXPECT_EQ(n.id, 0u);
  EXPECT_EQ(n.supported_dialects, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI));
  EXPECT_EQ(n.preferred_dialect, static_cast<std::uint32_t>(CLAP_NOTE_DIALECT_CLAP));
  EXPECT_STREQ(n.name, "notes");
  EXPECT_FALSE(notes->get(plugin().plugin(), 0, false, &n));
  EXPECT_FALSE(notes->get(plugin().plugin(), 1, true, &n));

  const auto* latency = plugin().ext<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
  ASSERT_NE(latency, nullptr);
  // Zero latency.
  EXPECT_EQ(latency->get(plugin().plugin()), 0u);
}

using Params = PluginTest;

// Host ids are table indices, so info for id i must mirror row i; float table values are compared
// as their exact double conversions.
TEST_F(Params, InfoMatchesTheTableRowForRow) {
  const auto table = korvo::param_table();
  ASSERT_EQ(plugin().params()->count(plugin().plugin()), 395u);
  ASSERT_EQ(table.size(), 395u);
  for (std::uint32_t i = 0; i < 395; ++i) {
    const auto info = plugin().param_info(i);
    ASSERT_TRUE(info.has_value()) << i;
    const ParamSpec& row = table[i];
    EXPECT_EQ(info->id, i) << i;
    EXPECT_EQ(info->flags, param_flags(row)) << i;
    EXPECT_EQ(info->cookie, nullptr) << i;
    EXPECT_EQ(std::string(info->name), row.name) << i;
    EXPECT_EQ(info->module[0], '\0') << i;
    EXPECT_EQ(info->min_value, static_cast<double>(row.min)) << i;
    EXPECT_EQ(info->max_value, static_cast<double>(row.max)) << i;
    EXPECT_EQ(info->default_value, static_cast<double>(row.default_value)) << i;
    // A fresh instance holds every default.
    EXPECT_EQ(plugin().get_value(i), std::optional<double>(static_cast<double>(row.default_value))) << i;
  }
  // Spot values pin the table itself, so a change to it fails here even though the loop above
  // would still agree.
  EXPECT_STREQ(plugin().param_info(0)->name, "L1 Osc 1 Wave");
  EXPECT_STREQ(plugin().param_info(394)->name, "L2 Arp Swing");
  EXPECT_EQ(plugin().param_info(0)->flags, 0x10021u);
  EXPECT_EQ(plugin().param_info(19)->flags, 0x20u);
  EXPECT_EQ(plugin().param_info(185)->flags, 0x10005u);
  EXPECT_EQ(plugin().param_info(377)->flags, 0x10005u);
  EXPECT_EQ(plugin().param_info(19)->min_value, 16.351600646972656);
  EXPECT_EQ(plugin().param_info(60)->default_value, 0.16091799736022949);
  // Id 395 is one past the last row; it and CLAP_INVALID_ID give no info and no value.
  EXPECT_FALSE(plugin().param_info(395).has_value());
  EXPECT_FALSE(plugin().get_value(395).has_value());
  EXPECT_FALSE(plugin().get_value(CLAP_INVALID_ID).has_value());
}

TEST_F(Params, TextConversionsAgreeWithTheTable) {
  const auto table = korvo::param_table();
  for (std::uint32_t i = 0; i < 395; ++i) {
    const ParamSpec& row = table[i];
    // Five probes per row: min, max, default, midpoint and the 30% point.
    for (const float v : {row.min, row.max, row.default_value, 0.5f * (row.min + row.max), row.min + 0.3f * (row.max - row.min)}) {
      const auto text = plugin().value_to_text(i, v);
      ASSERT_TRUE(text.has_value()) << i;
      EXPECT_EQ(*text, row.format_value(v)) << i << " at " << v;
      const auto parsed = plugin().text_to_value(i, text->c_str());
      const auto expected = row.parse_value(*text);
      // Host parsing must succeed exactly when the table's parser does, and give the same value.
      ASSERT_EQ(parsed.has_value(), expected.has_value()) << i << " \"" << *text << "\"";
      if (expected) {
        EXPECT_EQ(*parsed, static_cast<double>(*expected)) << i << " \"" << *text << "\"";
      }
    }
  }
  struct ToText {
    clap_id id;
    double value;
    const char* text;
  };
  // Exact display strings, some with non-ASCII bytes.
  for (const ToText& c : {ToText{19, 1000.0, "1000.0 Hz"}, ToText{0, 2.4, "Saw"}, ToText{6, 1.0, "On"},
                          ToText{51, 7.0, "32"}, ToText{379, 60.0, "C4"}, ToText{186, 0.0, "\xE2\x80\x94"},
                          ToText{165, 180.0, "180 \xC2\xB0"}}) {
    EXPECT_EQ(plugin().value_to_text(c.id, c.value), std::optional<std::string>(c.text)) << c.id;
  }
  struct ToValue {
    clap_id id;
    const char* text;
    std::optional<double> value;
  };
  // Parsing tolerates spaces and letter case, clamps out-of-range numbers to the row's range (178
  // takes "-70" to -60 and "12.5 dB" to 0), and refuses malformed text, an invalid byte and id
  // 395.
  for (const ToValue& c : {ToValue{0, " saw ", 2.0}, ToValue{178, "12.5 dB", 0.0}, ToValue{178, "-70", -60.0},
                           ToValue{178, "1.2.3", std::nullopt}, ToValue{178, ".", std::nullopt},
                           ToValue{6, "ON", 1.0}, ToValue{379, "c#4", 61.0}, ToValue{395, "1", std::nullopt},
                           ToValue{4, "\xFF" "0.5", std::nullopt}}) {
    EXPECT_EQ(plugin().text_to_value(c.id, c.text), c.value) << c.id << " \"" << c.text << "\"";
  }
  // None of the conversions above, including the refused id 395, wrote to the host log.
  EXPECT_TRUE(host_.log.empty());
  EXPECT_FALSE(plugin().text_to_value(CLAP_INVALID_ID, "1").has_value());
  // Only CLAP_INVALID_ID is logged.
  EXPECT_THAT(host_.log_texts(), ElementsAre("Invalid param_id"));
}

TEST_F(Params, TextIsCutToTheBufferWithoutSplittingACharacter) {
  // Capacity counts the terminator: 0 gives no value, 5 keeps four characters.
  EXPECT_FALSE(plugin().value_to_text(19, 1000.0, 0).has_value());
  EXPECT_EQ(plugin().value_to_text(19, 1000.0, 5), std::optional<std::string>("1000"));
  EXPECT_EQ(plugin().value_to_text(19, 1000.0, 1), std::optional<std::string>(""));
  // "—" is three bytes: it fits with capacity 4 and is left out whole below that.
  EXPECT_EQ(plugin().value_to_text(186, 0.0, 4), std::optional<std::string>("\xE2\x80\x94"));
  EXPECT_EQ(plugin().value_to_text(186, 0.0, 3), std::optional<std::string>(""));
  // With capacity 6, "180 " uses four bytes; the two-byte character after it would need seven with
  // the terminator, so it is dropped whole.
  EXPECT_EQ(plugin().value_to_text(165, 180.0, 6), std::optional<std::string>("180 "));
  EXPECT_FALSE(plugin().value_to_text(395, 0.0).has_value());
}

TEST_F(Params, AParameterEventReadsBackThroughGetValue) {
  // Inactive: through the parameter flush.
  {
    InputEvents in;
    in.param_value(0, 4, 2.0);                                       // limited to 1
    in.param_value(0, 19, 440.0);
    in.param_value(0, 0, 1.4);                                       // stepped: rounded
    in.param_value(0, 20, std::numeric_limits<double>::quiet_NaN());  // ignored
    in.param_value(0, 21, std::numeric_limits<double>::infinity());   // ignored
    in.param_value(0, 500, 1.0);                                     // no such row
    in.param_value(0, CLAP_INVALID_ID, 1.0);
    OutputEvents out;
    plugin().flush(in, out);
  }
  // The flush applies events while inactive: 2.0 is limited to 1, and 1.4 on a stepped row becomes
  // 1.
  EXPECT_EQ(plugin().get_value(4), std::optional<double>(1.0));
  EXPECT_EQ(plugin().get_value(19), std::optional<double>(440.0));
  EXPECT_EQ(plugin().get_value(0), std::optional<double>(1.0));
  // NaN leaves the row at its float default, which is why the expected value is 0.2f widened to
  // double.
  EXPECT_EQ(plugin().get_value(20), std::optional<double>(0.2f));
  EXPECT_EQ(plugin().get_value(21), std::optional<double>(1.0));

  // Active: through process, and through the flush on the audio side.
  ASSERT_TRUE(plugin().activate(48000.0));
  ASSERT_TRUE(plugin().start_processing());
  {
    InputEvents in;
    in.param_value(0, 152, 0.25);
    // An event at frame 64 inside the 128-frame block is still applied by the end of the call.
    in.param_value(64, 153, 0.5);
    OutputEvents out;
    const Instance::Block block = plugin().process(128, in, out);
    EXPECT_EQ(block.status, CLAP_PROCESS_CONTINUE);
  }
  {
    InputEvents in;
    in.param_value(0, 154, 1.0);
    OutputEvents out;
    plugin().flush(in, out);
  }
  plugin().stop_processing();
  // Values set while processing are readable after stop_processing and, as the last check shows,
  // after deactivate.
  EXPECT_EQ(plugin().get_value(152), std::optional<double>(0.25));
  EXPECT_EQ(plugin().get_value(153), std::optional<double>(0.5));
  EXPECT_EQ(plugin().get_value(154), std::optional<double>(1.0));
  plugin().deactivate();
  EXPECT_EQ(plugin().get_value(152), std::optional<double>(0.25));
}

}  // namespace
}  // namespace mosswork::clap_host::testing
