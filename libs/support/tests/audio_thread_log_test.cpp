/*
 * Tests AudioThreadLog: defer takes messages on the audio thread without allocating and answers
 * whether the main thread must be asked to take. take returns at most one pending line, holding
 * the last deferred text plus a count suffix when several were folded together.
 */
#include "support/audio_thread_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "support/testing/alloc_guard.h"

namespace mosswork {
namespace {

// The number of messages a taken line stands for.
std::uint32_t messages_in(const std::string& text) {
  // Reads the count from a suffix such as " (2 messages from the audio thread)": stoul parses the
  // digits after " (" and stops at the next space, and a line without the suffix stands for one
  // message.
  const std::size_t open = text.find(" (");
  return open == std::string::npos ? 1u : static_cast<std::uint32_t>(std::stoul(text.substr(open + 2)));
}

TEST(AudioThreadLog, DefersWithoutAllocatingAndTakesOneCountedLine) {
  AudioThreadLog log;
  EXPECT_FALSE(log.take().has_value());
  {
    testing::AllocationGuard guard;
    EXPECT_TRUE(log.defer(3, "missing audio buffer")) << "the first message asks for the main thread";
    EXPECT_FALSE(log.defer(2, "expected f32 audio"));
    EXPECT_EQ(guard.allocations(), 0u);
  }
  const auto line = log.take();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->severity, 2);
  EXPECT_EQ(line->text, "expected f32 audio (2 messages from the audio thread)");
  EXPECT_FALSE(log.take().has_value());
  // A single long message gets no suffix; it comes back cut to 256 characters.
  EXPECT_TRUE(log.defer(3, std::string(300, 'x'))) << "asks again once the last line was taken";
  EXPECT_EQ(log.take()->text, std::string(256, 'x'));
}

// Run under ThreadSanitizer too: every message deferred on one thread is counted
// in exactly one line taken on another, and every line has its text.
TEST(AudioThreadLog, EveryMessageIsCountedOnceWhileTheMainThreadTakes) {
  constexpr std::uint32_t MESSAGES = 20000;
  AudioThreadLog log;
  std::atomic<bool> done{false};
  std::uint32_t asked = 0;
  std::thread audio([&] {
    // asked counts the true answers from defer, each of which should match exactly one line taken.
    for (std::uint32_t i = 0; i < MESSAGES; ++i) asked += log.defer(3, i % 2 == 0 ? "even" : "odd") ? 1 : 0;
    done.store(true);
  });
  std::uint32_t counted = 0;
  std::uint32_t lines = 0;
  const auto take = [&] {
    if (const auto line = log.take()) {
      EXPECT_TRUE(line->text.starts_with("even") || line->text.starts_with("odd")) << line->text;
      counted += messages_in(line->text);
      ++lines;
    }
  };
  while (!done.load()) take();
  audio.join();
  take();
  EXPECT_EQ(counted, MESSAGES);
  EXPECT_EQ(asked, lines) << "one request per line taken";
}

}  // namespace
}  // namespace mosswork
