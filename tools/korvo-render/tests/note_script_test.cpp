// The note script: what it accepts, what it refuses (with line and reason), and where its
// events land on frames.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../note_script.h"
#include "../file_io.h"
#include "test_files.h"

namespace korvo::render::testing {
namespace {

using Kind = TimedEvent::Kind;

TEST(NoteScript, ReadsCommandsCommentsAndLayout) {
  // A byte-order mark, CRLF line ends, tabs, comments after commands, blank and comment-only
  // lines, and the tempo given last still applying to the whole script.
  const std::string text =
      "\xEF\xBB\xBF# a phrase\r\n"
      "\r\n"
      "note 0 60 0.8 1   # middle C\r\n"
      "\tnote\t2.5b\t127\t1\t0.25s\r\n"
      "   # indented comment\n"
      "param 1.5s 4 -0.5\n"
      "note 1e-3s 0 0 1e2\n"
      "tempo 90.5";
  // Lines: 1 is the first comment, 2 blank, 3 and 4 notes, 5 the indented comment, 6 the param, 7
  // the third note, 8 the tempo; the expected line numbers below follow this count.
  const auto script = parse_script(text);
  ASSERT_TRUE(script.has_value()) << script.error().line << ": " << script.error().message;
  EXPECT_EQ(script->tempo, 90.5);
  ASSERT_EQ(script->notes.size(), 3u);
  EXPECT_EQ(script->notes[0].line, 3);
  // Times keep their written unit: a bare number and a b suffix both give beats (seconds false),
  // an s suffix gives seconds; nothing is converted at parse time.
  EXPECT_EQ(script->notes[0].time, (ScriptTime{0.0, false}));
  EXPECT_EQ(script->notes[0].key, 60);
  EXPECT_EQ(script->notes[0].velocity, 0.8);
  EXPECT_EQ(script->notes[0].length, (ScriptTime{1.0, false}));
  EXPECT_EQ(script->notes[1].line, 4);
  EXPECT_EQ(script->notes[1].time, (ScriptTime{2.5, false}));
  EXPECT_EQ(script->notes[1].key, 127);
  EXPECT_EQ(script->notes[1].velocity, 1.0);
  EXPECT_EQ(script->notes[1].length, (ScriptTime{0.25, true}));
  EXPECT_EQ(script->notes[2].line, 7);
  // 1e-3s parses as 0.001 seconds and 1e2 as 100 beats, so exponent notation works with and
  // without a unit suffix.
  EXPECT_EQ(script->notes[2].time, (ScriptTime{0.001, true}));
  EXPECT_EQ(script->notes[2].key, 0);
  EXPECT_EQ(script->notes[2].velocity, 0.0);
  EXPECT_EQ(script->notes[2].length, (ScriptTime{100.0, false}));
  ASSERT_EQ(script->params.size(), 1u);
  EXPECT_EQ(script->params[0].line, 6);
  EXPECT_EQ(script->params[0].time, (ScriptTime{1.5, true}));
  EXPECT_EQ(script->params[0].index, 4u);
  EXPECT_EQ(script->params[0].value, -0.5);
  // 100 beats at 90.5 BPM from 1 ms is the end.
  EXPECT_DOUBLE_EQ(script->end_seconds(), 0.001 + 100.0 * 60.0 / 90.5);
}

// An empty text, blank lines, a comment with no final newline and a tempo alone all parse, and
// end_seconds is 0 when there are no events.
TEST(NoteScript, EmptyAndCommentOnlyScriptsHaveNoEvents) {
  for (const char* text : {"", "\n\n", "# nothing\n  \t\n#", "tempo 60\n"}) {
    const auto script = parse_script(text);
    ASSERT_TRUE(script.has_value()) << text;
    EXPECT_TRUE(script->notes.empty());
    EXPECT_TRUE(script->params.empty());
    EXPECT_EQ(script->end_seconds(), 0.0);
  }
}

TEST(NoteScript, RefusesMalformedLinesNamingLineAndReason) {
  struct Case {
    std::string text;
    int line;
    std::string message;
  };
  // Values are quoted as written, with control, NUL and non-ASCII bytes shown as '?' and long
  // values cut short with '...'. Overflow is told apart from infinity: '1e999' is out of range
  // while 'inf' is not a number. A length of 60001 beats is past the hour even at the top tempo of
  // 1000 BPM (3600.06 s), so it is refused whatever tempo the script gives. A negative parameter
  // index is 'not a whole number', while 4294967296 is one past the largest 32-bit index.
  const std::vector<Case> cases = {
      {"tempo", 1, "tempo takes 1 value (beats per minute), got 0"},
      {"tempo 120 130", 1, "tempo takes 1 value (beats per minute), got 2"},
      {"tempo 120\n\ntempo 90", 3, "tempo is given twice (the whole script plays at one tempo)"},
      {"tempo fast", 1, "tempo 'fast' is not a number"},
      {"tempo 9.99", 1, "tempo '9.99' is outside 10 to 1000 beats per minute"},
      {"tempo 1001", 1, "tempo '1001' is outside 10 to 1000 beats per minute"},
      {"tempo nan", 1, "tempo 'nan' is not a number"},
      {"tempo inf", 1, "tempo 'inf' is not a number"},
      {"tempo 1e999", 1, "tempo '1e999' is out of range"},
      {"tempo 120bpm", 1, "tempo '120bpm' is not a number"},
      {"note 0 60 0.5", 1, "note takes 4 values (time, key, velocity, length), got 3"},
      {"note 0 60 0.5 1 1", 1, "note takes 4 values (time, key, velocity, length), got 5"},
      {"note 0 60 0.5 1#x\nnote 0 128 0.5 1", 2, "key '128' is outside 0 to 127"},
      {"note 0 -1 0.5 1", 1, "key '-1' is outside 0 to 127"},
      {"note 0 60.5 0.5 1", 1, "key '60.5' is not a whole number"},
      {"note 0 C4 0.5 1", 1, "key 'C4' is not a whole number"},
      {"note 0 99999999999 0.5 1", 1, "key '99999999999' is out of range"},
      {"note 0 60 1.01 1", 1, "velocity '1.01' is outside 0 to 1"},
      {"note 0 60 -0.1 1", 1, "velocity '-0.1' is outside 0 to 1"},
      {"wheel 0 1.5", 1, "amount '1.5' is outside 0 to 1"},
      {"pressure 0", 1, "pressure takes 2 values (time, amount), got 1"},
      {"note 0 60 nan 1", 1, "velocity 'nan' is not a number"},
      {"note 0 60 0.5 0", 1, "length '0' is not above 0"},
      {"note 0 60 0.5 0s", 1, "length '0s' is not above 0"},
      {"note 0 60 0.5 -1", 1, "length '-1' is negative"},
      {"note -1 60 0.5 1", 1, "time '-1' is negative"},
      {"note 1x 60 0.5 1", 1, "time '1x' is not a number of beats or seconds"},
      {"note s 60 0.5 1", 1, "time 's' is not a number of beats or seconds"},
      {"note 1ss 60 0.5 1", 1, "time '1ss' is not a number of beats or seconds"},
      {"note 1sb 60 0.5 1", 1, "time '1sb' is not a number of beats or seconds"},
      {"note inf 60 0.5 1", 1, "time 'inf' is not a number of beats or seconds"},
      {"note 3600.5s 60 0.5 1", 1, "time '3600.5s' is past the one-hour limit"},
      {"note 0 60 0.5 60001", 1, "length '60001' is past the one-hour limit"},
      {"note 0 60 0.5 1e308", 1, "length '1e308' is past the one-hour limit"},
      {"param 0 4", 1, "param takes 3 values (time, parameter index, value), got 2"},
      {"param 0 -1 0.5", 1, "parameter index '-1' is not a whole number"},
      {"param 0 4294967296 0.5", 1, "parameter index '4294967296' is out of range"},
      {"param 0 4 half", 1, "value 'half' is not a number"},
      {"param 0 4 -inf", 1, "value '-inf' is not a number"},
      {"play 0 60", 1, "unknown command 'play' (expected tempo, note, param, wheel or pressure)"},
      {"Note 0 60 0.5 1", 1, "unknown command 'Note' (expected tempo, note, param, wheel or pressure)"},
      {"note\x01 0 60 0.5 1", 1, "unknown command 'note?' (expected tempo, note, param, wheel or pressure)"},
      {"\xC3\xA9t\xC3\xA9", 1, "unknown command '?\?t?\?' (expected tempo, note, param, wheel or pressure)"},
      {std::string("no\0te 0 60 0.5 1", 16), 1, "unknown command 'no?te' (expected tempo, note, param, wheel or pressure)"},
      {"tempo " + std::string(40, '9'), 1, "tempo '99999999999999999999999999999999...' is outside 10 to 1000 beats per minute"},
      {"# long\n" + std::string(1001, ' '), 2, "the line is longer than 1000 bytes"},
  };
  for (const Case& c : cases) {
    const auto script = parse_script(c.text);
    ASSERT_FALSE(script.has_value()) << c.text;
    EXPECT_EQ(script.error().line, c.line) << c.text;
    EXPECT_EQ(script.error().message, c.message) << c.text;
  }
}

// Alternating notes and params, exactly MAX_EVENTS in all, still parse; the tempo line is not an
// event, so the note after it is the one refused, at line MAX_EVENTS + 2.
TEST(NoteScript, RefusesMoreEventsThanTheLimit) {
  std::string text;
  for (std::size_t i = 0; i < MAX_EVENTS; ++i) text += (i % 2 == 0) ? "note 0 60 1 1\n" : "param 0 0 0\n";
  const auto at_limit = parse_script(text);
  ASSERT_TRUE(at_limit.has_value());
  EXPECT_EQ(at_limit->notes.size() + at_limit->params.size(), MAX_EVENTS);
  text += "tempo 100\nnote 0 60 1 1\n";
  const auto over = parse_script(text);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error().line, static_cast<int>(MAX_EVENTS) + 2);
  EXPECT_EQ(over.error().message, "more than 100000 events");
}

// At 120 BPM a beat is 0.5 s, so at 48000 Hz the note at beat 1 runs from frame 24000 to 72000,
// the note at 1.5 s from 72000 to 76800, and the param at beat 0.25 is at frame 6000.
TEST(RenderPlan, PlacesBeatsAndSecondsOnFrames) {
  const auto script = parse_script(
      "tempo 120\n"
      "note 1 60 0.5 2\n"         // beat 1 = 0.5 s, for 1 s
      "note 1.5s 62 0.25 0.1s\n"  // 1.5 s for 0.1 s
      "param 0.25 7 3\n");        // beat 0.25 = 0.125 s
  ASSERT_TRUE(script.has_value());
  const auto plan = plan_render(*script, 48000, 0.5);
  ASSERT_TRUE(plan.has_value()) << plan.error();
  struct Expected {
    std::uint64_t frame;
    Kind kind;
    int key;
    int line;
  };
  // The first note's release and the second note's start share frame 72000, and the release comes
  // first; both events of a note carry its script line.
  const std::vector<Expected> expected = {{6000, Kind::param, 0, 4},
                                          {24000, Kind::note_on, 60, 2},
                                          {72000, Kind::note_off, 60, 2},
                                          {72000, Kind::note_on, 62, 3},
                                          {76800, Kind::note_off, 62, 3}};
  ASSERT_EQ(plan->events.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(plan->events[i].frame, expected[i].frame) << i;
    EXPECT_EQ(plan->events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(plan->events[i].line, expected[i].line) << i;
    if (expected[i].kind != Kind::param) {
      EXPECT_EQ(plan->events[i].key, expected[i].key) << i;
    }
  }
  EXPECT_EQ(plan->events[0].index, 7u);
  EXPECT_EQ(plan->events[0].value, 3.0);
  EXPECT_EQ(plan->events[1].velocity, 0.5);
  EXPECT_EQ(plan->events[3].velocity, 0.25);
  EXPECT_EQ(plan->frames, 76800u + 24000u);  // the last release at 1.6 s, then half a second
}

TEST(RenderPlan, AtOneFrameChangesComeFirstThenControlsThenReleasesThenStarts) {
  // Written in the opposite order; a key that ends where it starts again is retriggered,
  // and the change at that frame is in place before either.
  const auto script = parse_script(
      "note 1 60 1 1\n"
      "note 0 60 1 1\n"
      "param 1 3 0.5\n"
      "pressure 1 0.5\n"
      "wheel 1 1\n"
      "param 1 2 0.5\n");
  ASSERT_TRUE(script.has_value());
  // At 1000 Hz and 120 BPM a beat is 500 frames, so beat 1 is frame 500, and the second-written
  // note, starting at 0, becomes the first event.
  const auto plan = plan_render(*script, 1000, 0);
  ASSERT_TRUE(plan.has_value());
  std::vector<std::pair<std::uint64_t, Kind>> order;
  for (const TimedEvent& e : plan->events) order.emplace_back(e.frame, e.kind);
  using P = std::pair<std::uint64_t, Kind>;
  EXPECT_THAT(order, ::testing::ElementsAre(P{0, Kind::note_on}, P{500, Kind::param}, P{500, Kind::param},
                                            P{500, Kind::control}, P{500, Kind::control}, P{500, Kind::note_off},
                                            P{500, Kind::note_on}, P{1000, Kind::note_off}));
  EXPECT_EQ(plan->events[1].index, 3u);  // script order within a kind
  EXPECT_EQ(plan->events[2].index, 2u);
  // Pressure 0.5 becomes data byte 64 and wheel 1 becomes 127, so amounts scale onto 0 to 127 with
  // 63.5 rounded up; pressure comes before the wheel because it was written first.
  EXPECT_THAT(plan->events[3].midi, ::testing::ElementsAre(0xD0, 64, 0));  // channel pressure
  EXPECT_THAT(plan->events[4].midi, ::testing::ElementsAre(0xB0, 1, 127));  // controller 1
  // The release sits at frame 1000, so 1001 frames are needed to include it.
  EXPECT_EQ(plan->frames, 1001u);  // the last release is inside the render even with no tail
}

// 0.0001 s is under one frame at 8000 Hz (0.8 frame) and 1e-9 s far less, yet each note's release
// lands exactly one frame after its start, so neither note is dropped or released before it
// begins.
TEST(RenderPlan, ANoteShorterThanAFrameStillStartsBeforeItEnds) {
  const auto script = parse_script("note 0.0001s 60 1 0.0001s\nnote 1s 61 1 1e-9s\n");
  ASSERT_TRUE(script.has_value());
  const auto plan = plan_render(*script, 8000, 0);
  ASSERT_TRUE(plan.has_value());
  ASSERT_EQ(plan->events.size(), 4u);
  for (std::size_t i = 0; i < 4; i += 2) {
    EXPECT_EQ(plan->events[i].kind, Kind::note_on);
    EXPECT_EQ(plan->events[i + 1].kind, Kind::note_off);
    EXPECT_EQ(plan->events[i + 1].frame, plan->events[i].frame + 1);
  }
}

// The limit covers notes plus tail: a 3598 s note with 2 s of tail lasts exactly 3600 s and
// passes; with 2.5 s of tail it lasts 3600.5 s and fails.
TEST(RenderPlan, RefusesRendersOverAnHourAndEmptyRenders) {
  auto plan_of = [](const std::string& text, double tail) {
    const auto script = parse_script(text);
    EXPECT_TRUE(script.has_value()) << text;
    return plan_render(*script, 48000, tail);
  };
  EXPECT_TRUE(plan_of("note 0 60 1 3598s", 2.0).has_value());
  const auto over = plan_of("note 0 60 1 3598s", 2.5);
  ASSERT_FALSE(over.has_value());
  EXPECT_EQ(over.error(), "the render would last 3600.500000 seconds, over the limit of 3600 seconds (one hour)");
  EXPECT_FALSE(plan_of("tempo 10\nnote 600 60 1 1", 0.0).has_value());  // 601 beats at 10 BPM is 3606 s
  // Each value here parses on its own; only the plan, adding the start to the length, finds the
  // render two hours long.
  EXPECT_FALSE(plan_of("note 3600s 60 1 3600s", 0.0).has_value());
  const auto empty = plan_of("# nothing", 0.0);
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), "nothing to render: the script has no events and the tail is 0");
  // With a tail a script without events still renders: one second at 48000 Hz is 48000 frames.
  const auto tail_only = plan_of("", 1.0);
  ASSERT_TRUE(tail_only.has_value());
  EXPECT_EQ(tail_only->frames, 48000u);
  EXPECT_TRUE(tail_only->events.empty());
  // The tail itself is checked: negative, past the hour, NaN and infinite tails are all refused.
  for (const double tail : {-1.0, 3600.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    EXPECT_FALSE(plan_of("note 0 60 1 1", tail).has_value()) << tail;
  }
  const auto script = parse_script("note 0 60 1 1");
  // A sample rate of 0 is refused even with a valid script and tail.
  EXPECT_FALSE(plan_render(*script, 0, 1.0).has_value());
}

TEST(NoteScript, DamagedScriptsAreRefusedOrPlannedNeverMore) {
  // Random damage to the demo script: every result is either an error with a line inside
  // the text or a plan within the hour.
  const auto demo = read_file(host_path(KORVO_RENDER_DEMO), 1 << 20);
  ASSERT_TRUE(demo.has_value()) << demo.error();
  // Digits, number signs, unit suffixes, comment and whitespace characters and the letters of the
  // command words, so damage often yields lines that are nearly valid.
  const std::string alphabet = "0123456789.-+esb# \n\tnotempar\r\x80\xff";
  // A fixed seed makes every run damage the script the same way, so a failure reproduces.
  std::mt19937 random(20261214);
  int refused = 0, planned = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string text = *demo;
    // Each round makes 1 to 8 edits, each an insert, a delete or an overwrite at a random
    // position; a delete or overwrite that picks the end of the text does nothing.
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = random() % (text.size() + 1);
      switch (random() % 3) {
        case 0: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = alphabet[random() % alphabet.size()]; break;
      }
    }
    const auto script = parse_script(text);
    if (!script) {
      // A text with n newlines has n + 1 lines, the last possibly empty, and the error must name
      // one of them.
      const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
      EXPECT_GE(script.error().line, 1);
      EXPECT_LE(script.error().line, lines);
      EXPECT_FALSE(script.error().message.empty());
      ++refused;
      continue;
    }
    const auto plan = plan_render(*script, 48000, 2.0);
    if (plan) {
      // One frame more than the hour at 48000 Hz, since a release exactly at the hour needs its
      // own frame, as in the 1001-frame plan above.
      EXPECT_LE(plan->frames, 3600u * 48000u + 1u);
      ++planned;
    }
  }
  // Both outcomes were exercised.
  EXPECT_GT(refused, 100);
  EXPECT_GT(planned, 100);
}

}  // namespace
}  // namespace korvo::render::testing
