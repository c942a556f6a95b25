/*
 * Round-trips text through the Windows clipboard. It also plants a block with no terminating zero,
 * to show that the reader stops at the block's end.
 */
#include "mosswork-host-native/win32/clipboard.h"

#include <gtest/gtest.h>

#include <cstring>

#include "mosswork-host-native/testing/win32_fixtures.h"

namespace mosswork::win32 {
namespace {

TEST(Clipboard, NonAsciiTextMakesTheRoundTrip) {
  testing::TopLevelWindow owner(0, 0, 50, 50);
  const std::string text = "gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac \xf0\x9f\x8e\xb9";  // grüße € 🎹
  ASSERT_TRUE(write_clipboard_text(owner.handle(), text));
  EXPECT_EQ(read_clipboard_text(), text);
  ASSERT_TRUE(write_clipboard_text(owner.handle(), ""));
  EXPECT_EQ(read_clipboard_text(), std::nullopt);  // an empty text reads as none
}

TEST(Clipboard, AnUnterminatedBlockIsReadOnlyToItsEnd) {
  testing::TopLevelWindow owner(0, 0, 50, 50);
  // GlobalSize can report more than the 8 bytes requested, so the unit count below is taken from
  // it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_NE(block, nullptr);
  const std::size_t units = GlobalSize(block) / 2;
  auto* data = static_cast<char16_t*>(GlobalLock(block));
  // Every unit is filled with 'x' and no zero is written, so the block has no terminator.
  for (std::size_t i = 0; i < units; ++i) data[i] = u'x';
  GlobalUnlock(block);
  ASSERT_TRUE(OpenClipboard(owner.handle()));
  EmptyClipboard();
  ASSERT_NE(SetClipboardData(CF_UNICODETEXT, block), nullptr);
  CloseClipboard();
  const auto read = read_clipboard_text();
  ASSERT_TRUE(read.has_value());
  EXPECT_GE(read->size(), 1u);
  // Only 'x' units may be read: nothing beyond the block ends up in the text.
  EXPECT_EQ(read->find_first_not_of('x'), std::string::npos);
}

}  // namespace
}  // namespace mosswork::win32
