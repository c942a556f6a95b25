// The saved state through the host's state extension.

#include <bit>
#include <cstring>
#include <limits>

#include "fixture.h"

namespace mosswork::clap_host::testing {
namespace {

using ::testing::ElementsAre;

// Builds state bytes by hand in the layout the plugin reads: integers as four little-endian bytes,
// floats as their IEEE bits, texts as a two-byte little-endian length followed by the characters.
struct Blob {
  std::vector<std::uint8_t> bytes;
  void u32(std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) bytes.push_back(static_cast<std::uint8_t>(v >> s));
  }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  // The length keeps only its low 16 bits, so a text must stay under 65536 characters.
  void text(std::string_view t) {
    bytes.push_back(static_cast<std::uint8_t>(t.size()));
    bytes.push_back(static_cast<std::uint8_t>(t.size() >> 8));
    bytes.insert(bytes.end(), t.begin(), t.end());
  }
  // Replaces any bytes already held, so call it first; the version and pair count follow the four
  // magic bytes.
  void header(std::uint32_t version, std::uint32_t n) {
    bytes = {'M', 'S', 'W', 'K'};
    u32(version);
    u32(n);
  }
};

class State : public PluginTest {
 protected:
  // On failure the test is marked failed and an empty vector comes back, so later comparisons fail
  // instead of touching an empty optional.
  std::vector<std::uint8_t> save() {
    auto blob = plugin().save_state();
    EXPECT_TRUE(blob.has_value());
    return blob.value_or(std::vector<std::uint8_t>{});
  }
  // Sends one value change through the flush path with no transport, the way a host edits while
  // not processing.
  void set(clap_id id, double value) {
    InputEvents in;
    in.param_value(0, id, value);
    OutputEvents out;
    plugin().flush(in, out);
  }
  std::uint32_t gui_width() {
    std::uint32_t w = 0, h = 0;
    EXPECT_TRUE(plugin().gui()->get_size(plugin().plugin(), &w, &h));
    return w;
  }
};

TEST_F(State, FreshSaveHasTheDocumentedBytes) {
  const std::vector<std::uint8_t> blob = save();
  // 12 header bytes, 395 pairs of 8 bytes (a u32 id and an f32 value) make 3160, and the tail adds
  // 4 + 4 + (2 + 9) + (2 + 1) = 22, giving 3194.
  ASSERT_EQ(blob.size(), 3194u);
  // Bytes 4 to 7 hold version 3, and bytes 8 to 11 hold the pair count 0x018B = 395.
  const std::vector<std::uint8_t> head{0x4D, 0x53, 0x57, 0x4B, 0x03, 0x00, 0x00, 0x00, 0x8B, 0x01, 0x00, 0x00};
  EXPECT_EQ(std::vector<std::uint8_t>(blob.begin(), blob.begin() + 12), head);
  // Zoom 1.0, then one pair: "page.main" = "0".
  Blob tail;
  tail.f32(1.0f);
  tail.u32(1);
  tail.text("page.main");
  tail.text("0");
  EXPECT_EQ(std::vector<std::uint8_t>(blob.begin() + 12 + 8 * 395, blob.end()), tail.bytes);
  // Saving twice gives the same bytes; a stream that takes one byte at a time gets them too.
  EXPECT_EQ(save(), blob);
  EXPECT_EQ(plugin().save_state(1), std::optional<std::vector<std::uint8_t>>(blob));
}

TEST_F(State, SaveLoadSaveIsByteIdenticalAndCarriesValuesToANewInstance) {
  set(19, 440.0);
  set(0, 3.0);
  set(41, -12.5);
  const std::vector<std::uint8_t> first = save();
  ASSERT_TRUE(plugin().load_state(first, 7));
  EXPECT_EQ(save(), first);

  // A separate host keeps this instance's rescans, flush requests and log apart from the
  // fixture's.
  Host other_host;
  auto other = Instance::create(*module_, other_host);
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->init());
  ASSERT_TRUE(other->load_state(first));
  EXPECT_EQ(other->get_value(19), std::optional<double>(440.0));
  EXPECT_EQ(other->get_value(0), std::optional<double>(3.0));
  EXPECT_EQ(other->get_value(41), std::optional<double>(-12.5));
  EXPECT_EQ(other->save_state(), std::optional<std::vector<std::uint8_t>>(first));
  // The host is told to rescan values and, not processing, to flush the edits sent to the audio side.
  EXPECT_THAT(other_host.rescans, ElementsAre(static_cast<std::uint32_t>(CLAP_PARAM_RESCAN_VALUES)));
  EXPECT_EQ(other_host.flush_requests, 1);
  EXPECT_TRUE(other_host.log.empty());
}

TEST_F(State, OlderVersionsLoad) {
  // Version 1: values only; parameters not named go back to their defaults, the zoom stays.
  ASSERT_TRUE(plugin().gui()->set_size(plugin().plugin(), 2120, 1172));
  set(20, 0.9);
  Blob v1;
  v1.header(1, 3);
  v1.u32(4), v1.f32(0.25f);
  // Ids 500 and CLAP_INVALID_ID name no parameter; they are skipped without failing the load or
  // logging.
  v1.u32(500), v1.f32(1.0f);
  v1.u32(CLAP_INVALID_ID), v1.f32(1.0f);
  ASSERT_TRUE(plugin().load_state(v1.bytes));
  EXPECT_EQ(plugin().get_value(4), std::optional<double>(0.25));
  // Parameter 20 was set to 0.9 but is not named in the blob, so it returns to its default, stored
  // as a float.
  EXPECT_EQ(plugin().get_value(20), std::optional<double>(0.2f));
  EXPECT_EQ(gui_width(), 2120u);

  // Version 2: values and zoom (1.3 snaps to 1.25).
  Blob v2;
  v2.header(2, 1);
  v2.u32(19), v2.f32(2000.0f);
  // From version 2 on, a float zoom follows the pairs.
  v2.f32(1.3f);
  ASSERT_TRUE(plugin().load_state(v2.bytes));
  EXPECT_EQ(plugin().get_value(19), std::optional<double>(2000.0));
  // Parameter 4 came from the version 1 blob; this blob does not name it, so it falls back to its
  // default.
  EXPECT_EQ(plugin().get_value(4), std::optional<double>(0.8f));
  std::uint32_t w = 0, h = 0;
  ASSERT_TRUE(plugin().gui()->get_size(plugin().plugin(), &w, &h));
  EXPECT_EQ(w, 1325u);
  EXPECT_EQ(h, 733u);

  // A NaN zoom and a NaN value are ignored.
  Blob nan;
  nan.header(2, 1);
  nan.u32(19), nan.f32(std::numeric_limits<float>::quiet_NaN());
  nan.f32(std::numeric_limits<float>::quiet_NaN());
  ASSERT_TRUE(plugin().load_state(nan.bytes));
  // The NaN value is dropped, so parameter 19 takes its default rather than keeping the 2000 from
  // the previous load.
  EXPECT_EQ(plugin().get_value(19), std::optional<double>(1000.0));
  EXPECT_EQ(gui_width(), 1325u);
  EXPECT_TRUE(host_.log.empty());
}

TEST_F(State, BrokenBlobsFailWithTheirTextsAndChangeNothing) {
  set(19, 440.0);
  const std::vector<std::uint8_t> before = save();
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* detail;
  };
  std::vector<Case> cases;
  cases.push_back({"truncated", std::vector<std::uint8_t>(before.begin(), before.begin() + 100),
                   "labs.tarvik.korvo7b: state is truncated\n"});
  // Three bytes cannot hold the magic and are reported as bad magic, not as truncated.
  cases.push_back({"three bytes", {'M', 'S', 'W'}, "labs.tarvik.korvo7b: not mosswork state (bad magic)\n"});
  std::vector<std::uint8_t> bad_magic = before;
  bad_magic[0] = 'X';
  cases.push_back({"bad magic", bad_magic, "labs.tarvik.korvo7b: not mosswork state (bad magic)\n"});
  std::vector<std::uint8_t> newer = before;
  // Byte 4 is the low byte of the version, so the header now claims version 4.
  newer[4] = 4;
  cases.push_back({"newer version", newer,
                   "labs.tarvik.korvo7b: state version 4 is newer than this build supports (3)\n"});
  Blob huge;
  // 0x20000000 pairs at 8 bytes each would need 4 GiB, but only the 12 header bytes are present.
  huge.header(3, 0x20000000u);
  cases.push_back({"huge count", huge.bytes, "labs.tarvik.korvo7b: state is truncated\n"});

  for (const Case& c : cases) {
    // Clears earlier records so the log and rescan checks see only this load.
    host_.clear_records();
    ::testing::internal::CaptureStderr();
    const bool loaded = plugin().load_state(c.bytes);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(loaded) << c.what;
    EXPECT_EQ(err, c.detail) << c.what;
    EXPECT_THAT(host_.log_texts(), ElementsAre("invalid state (details on stderr)")) << c.what;
    EXPECT_TRUE(host_.rescans.empty()) << c.what;
    // A failed load leaves every value as it was, so saving again returns the earlier bytes.
    EXPECT_EQ(save(), before) << c.what;
  }
}

TEST_F(State, StreamFailuresAreReported) {
  clap_ostream_t refusing{};
  // A write of 0 bytes counts as a failure, as does -1.
  refusing.write = [](const clap_ostream_t*, const void*, std::uint64_t) -> std::int64_t { return 0; };
  EXPECT_FALSE(plugin().state()->save(plugin().plugin(), &refusing));
  refusing.write = [](const clap_ostream_t*, const void*, std::uint64_t) -> std::int64_t { return -1; };
  EXPECT_FALSE(plugin().state()->save(plugin().plugin(), &refusing));
  clap_istream_t failing{};
  failing.read = [](const clap_istream_t*, void*, std::uint64_t) -> std::int64_t { return -1; };
  EXPECT_FALSE(plugin().state()->load(plugin().plugin(), &failing));
  EXPECT_THAT(host_.log_texts(), ElementsAre("could not write state", "could not write state", "could not read state"));
}

}  // namespace
}  // namespace mosswork::clap_host::testing
