/*
 * Checks key_from_name against a table: named keys get their own codes, single characters written
 * as UTF-8 map to their code point, and the listed modifier names share one code. Unknown names, a
 * name with the wrong case, multi-character text, and invalid or truncated UTF-8 all give the same
 * code as F5.
 */
#include <gtest/gtest.h>

#include "mosswork-core/input.h"

namespace mosswork {
namespace {

TEST(KeyNames, NamedKeysCharactersAndEverythingElse) {
  const struct {
    const char* name;
    KeyCode code;
  } cases[] = {
      {"Enter", 0x110000},     {"Escape", 0x110001}, {"Backspace", 0x110002}, {"Delete", 0x110003},
      {"Tab", 0x110004},       {"ArrowUp", 0x110005}, {"ArrowDown", 0x110006}, {"ArrowLeft", 0x110007},
      {"ArrowRight", 0x110008}, {"Home", 0x110009},   {"End", 0x11000A},       {"PageUp", 0x11000B},
      {"PageDown", 0x11000C},  {"F5", 0x11000D},      {"enter", 0x11000D},     {"ab", 0x11000D},
      {"", 0x11000D},          {"a", 0x61},           {"A", 0x41},             {"\xE2\x82\xAC", 0x20AC},
      {"\xC3\xBC", 0xFC},      {"\xF0\x9F\x8E\xB9", 0x1F3B9},
      {"\xFF", 0x11000D},      {"\xE2\x82", 0x11000D},  // invalid and truncated UTF-8
      {"\xEF\xBF\xBD", 0xFFFD},
      {"Shift", 0x11000E},     {"Control", 0x11000E}, {"Alt", 0x11000E},       {"AltGraph", 0x11000E},
      {"Meta", 0x11000E},      {"Fn", 0x11000E},      {"CapsLock", 0x11000E},
  };
  // Streaming the name labels any failing row.
  for (const auto& c : cases) EXPECT_EQ(key_from_name(c.name), c.code) << c.name;
}

}  // namespace
}  // namespace mosswork
