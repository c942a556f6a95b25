/*
 * Tests TextField directly: the caret and anchor are counted in characters, not bytes; typing,
 * pasting through services->clipboard and set_text all respect a 64-character cap; keys and
 * presses move the caret; and horizontal scroll follows it. The native-prompt path goes through
 * services->prompt_host, driven by tick(). The commit callback records the text and answers
 * Ignored, which is why a field can stay open after committing.
 */
#include "mosswork/overlays/text_field.h"

#include "overlay_rig.h"

namespace mosswork {
namespace {
using namespace testing;

struct TextFieldTest : ::testing::Test {
  EditorRig rig = overlay_rig();
  std::vector<std::string> commits;
  void SetUp() override { ASSERT_TRUE(rig.build()); }
  TextField field(std::string_view initial, float width = 200) {
    return TextField({10, 10, width, 20}, initial, [this](std::string text, EditorState&) -> Response {
      commits.push_back(std::move(text));
      return response::Ignored{};
    });
  }
  Response key(TextField& f, KeyCode code, Modifiers m = {}) { return f.event(key_down(code, m), *rig.state); }
  // Installs a clipboard service that returns clip, then sends Ctrl+V.
  Response paste(TextField& f, std::optional<std::string> clip) {
    rig.services->clipboard = [clip] { return clip; };
    return key(f, U'v', ctrl());
  }
};

// The initial text starts fully selected (anchor 0, caret 4), so the first typed character
// replaces it.
TEST_F(TextFieldTest, TypingReplacesTheInitialSelectionAndEnterCommits) {
  TextField f = field("Init");
  EXPECT_EQ(f.anchor(), 0u);
  EXPECT_EQ(f.caret(), 4u);
  EXPECT_TRUE(is<response::Repaint>(key(f, U'x')));
  EXPECT_EQ(f.text(), "x");
  EXPECT_EQ(f.caret(), 1u);
  key(f, U'€');
  EXPECT_EQ(f.caret(), 2u);  // one character, three bytes
  key(f, key::ENTER);
  EXPECT_EQ(commits, std::vector<std::string>{"x€"});
}

TEST_F(TextFieldTest, PastesAreTrimmedCutAndCleaned) {
  struct Case {
    std::string clip;
    std::string expected;
  };
  const std::string hundred(100, 'q');
  const std::string huge = std::string(8 << 20, ' ') + std::string(8 << 20, 'z');
  // Tabs become spaces and the ends are trimmed. Long input is cut to 64 characters, and for the
  // 16 MiB case the 8 MiB of leading spaces are trimmed first, leaving 64 z's. Each control byte
  // becomes a space.
  for (const Case& c : std::vector<Case>{
           {"  a\tb  ", "a b"},
           {hundred, hundred.substr(0, 64)},
           {huge, std::string(64, 'z')},
           {"a\x01\x1f\x7f" "b", "a   b"},
           {"\xff\xfe" "c", "\xef\xbf\xbd\xef\xbf\xbd" "c"},  // invalid bytes arrive as U+FFFD
       }) {
    TextField f = field("");
    EXPECT_TRUE(is<response::Repaint>(paste(f, c.clip)));
    EXPECT_EQ(f.text(), c.expected);
    EXPECT_LE(f.char_count(), TextField::MAX_CHARS);
  }
  TextField f = field("keep");
  // An empty clipboard and a missing clipboard service both leave the text alone and answer
  // Ignored.
  EXPECT_TRUE(is<response::Ignored>(paste(f, std::nullopt)));
  rig.services->clipboard = nullptr;
  EXPECT_TRUE(is<response::Ignored>(key(f, U'v', ctrl())));
  EXPECT_EQ(f.text(), "keep");
}

TEST_F(TextFieldTest, TheLimitHoldsForTypingAndSetTextButASelectionCanBeReplaced) {
  TextField f = field("");
  // set_text cuts 100 characters down to 64. Typing at the end of a full field is then dropped.
  f.set_text(std::string(100, 'a'));
  EXPECT_EQ(f.char_count(), 64u);
  key(f, key::END);
  key(f, U'b');
  EXPECT_EQ(f.text(), std::string(64, 'a'));
  // Shift+Left selects the last character, so typing replaces it and the count stays at 64.
  key(f, key::ARROW_LEFT, shift());
  key(f, U'b');
  EXPECT_EQ(f.text(), std::string(63, 'a') + "b");
  key(f, U'\x07');  // typed control characters are dropped
  EXPECT_EQ(f.char_count(), 64u);
}

TEST_F(TextFieldTest, KeysMoveTheCaretAndSelection) {
  TextField f = field("abc");
  // Ctrl+A then Left collapses the selection to position 0. Ctrl+A then Shift+Left keeps anchor 0
  // and moves the caret from 3 to 2.
  key(f, U'a', ctrl());
  key(f, key::ARROW_LEFT);
  EXPECT_EQ(f.caret(), 0u);
  EXPECT_EQ(f.anchor(), 0u);
  key(f, U'a', ctrl());
  key(f, key::ARROW_LEFT, shift());
  EXPECT_EQ(f.caret(), 2u);
  EXPECT_EQ(f.anchor(), 0u);
  key(f, key::HOME);
  // Backspace at position 0 deletes nothing but still answers Repaint, while Delete removes the
  // "a" after the caret.
  EXPECT_TRUE(is<response::Repaint>(key(f, key::BACKSPACE)));  // nothing to delete
  EXPECT_EQ(f.text(), "abc");
  key(f, key::DEL);
  EXPECT_EQ(f.text(), "bc");
  // Ctrl+B and Escape are not handled by the field. Alt+B types a plain "b".
  EXPECT_TRUE(is<response::Ignored>(key(f, U'b', ctrl())));
  EXPECT_TRUE(is<response::Ignored>(key(f, key::ESCAPE)));
  key(f, U'b', {.alt = true});
  EXPECT_EQ(f.text(), "bbc");
}

TEST_F(TextFieldTest, APressPicksTheNearestPositionAndScrollingNeverLeavesBlankSpace) {
  TextField f = field("ab");
  // Text starts 6 units inside the rect. "half" is midway between the ends of the first and second
  // characters, and a press exactly there lands on position 1.
  const float half = f.rect().x + 6.0f + (f.prefix_width(1) + f.prefix_width(2)) / 2.0f;
  f.event(press_at(half, 15), *rig.state);
  EXPECT_EQ(f.caret(), 1u);
  TextField narrow = field("", 60);
  for (int i = 0; i < 40; ++i) key(narrow, U'w');
  // 12 units of padding leave 48 visible out of 60. After 40 characters the scroll puts the caret
  // at the right edge. After 30 backspaces the scroll must not exceed the text's width minus 48,
  // clamped at 0.
  const float visible = 60.0f - 12.0f;
  EXPECT_NEAR(narrow.scroll(), narrow.prefix_width(40) - visible, 1e-3);
  for (int i = 0; i < 30; ++i) key(narrow, key::BACKSPACE);
  EXPECT_LE(narrow.scroll(), std::max(0.0f, narrow.prefix_width(narrow.char_count()) - visible) + 1e-3f);
}

TEST_F(TextFieldTest, TheNativePromptTakesOverAndItsAnswerCommits) {
  std::vector<std::string> opened;
  PromptSlot slot;
  rig.services->prompt_host = [&](std::string_view caption, std::string_view text) {
    opened.push_back(std::string(caption) + "|" + std::string(text));
    slot = prompt::new_slot();
    return slot;
  };
  TextField f = field("Old");
  EXPECT_TRUE(f.accepts_key());
  // The first tick opens the prompt with caption "Name" and the current text. From then on the
  // field stops accepting keys and does not open a second prompt.
  EXPECT_TRUE(is<response::Ignored>(f.tick(*rig.state)));
  EXPECT_FALSE(f.accepts_key());
  EXPECT_TRUE(is<response::Ignored>(f.tick(*rig.state)));  // still waiting: no second prompt
  EXPECT_EQ(opened, std::vector<std::string>{"Name|Old"});
  // The 80-character answer is cut to 64. The second answer is ignored because the slot has
  // already been answered.
  prompt::answer(slot, std::string(80, 'n'));
  prompt::answer(slot, std::string("second"));  // a prompt answers once
  EXPECT_TRUE(is<response::Repaint>(f.tick(*rig.state)));
  EXPECT_EQ(commits, std::vector<std::string>{std::string(64, 'n')});
  f.tick(*rig.state);  // the field stayed open: a fresh prompt with the current text
  ASSERT_EQ(opened.size(), 2u);
  // A prompt answered with nullopt closes the field. A host that hands back a default PromptSlot
  // also closes it on the first tick.
  prompt::answer(slot, std::nullopt);
  EXPECT_TRUE(is<response::Close>(f.tick(*rig.state)));
  rig.services->prompt_host = [](std::string_view, std::string_view) { return PromptSlot{}; };
  TextField failing = field("x");
  EXPECT_TRUE(is<response::Close>(failing.tick(*rig.state)));  // a prompt that could not open
}

}  // namespace
}  // namespace mosswork
