// The corner label's 3 x 5 pixel font.

#include <array>
#include <cstdint>

#include "mosswork-core/compositor.h"
#include "raster/draw.h"
#include "support/utf8.h"

namespace mosswork {

namespace {

// Each row uses the low three bits; a set bit draws one cell.
struct Glyph {
  char c;
  std::array<std::uint8_t, 5> rows;  // top first; bit 2 is the left column
};

constexpr Glyph GLYPHS[] = {
    {'+', {0, 2, 7, 2, 0}}, {'-', {0, 0, 7, 0, 0}}, {'.', {0, 0, 0, 0, 2}}, {'/', {1, 1, 2, 4, 4}},
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 3, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {':', {0, 2, 0, 2, 0}}, {'a', {2, 5, 7, 5, 5}},
    {'b', {6, 5, 6, 5, 6}}, {'c', {3, 4, 4, 4, 3}}, {'d', {6, 5, 5, 5, 6}}, {'e', {7, 4, 6, 4, 7}},
    {'f', {7, 4, 6, 4, 4}}, {'g', {3, 4, 5, 5, 3}}, {'h', {5, 5, 7, 5, 5}}, {'i', {7, 2, 2, 2, 7}},
    {'j', {1, 1, 1, 5, 2}}, {'k', {5, 5, 6, 5, 5}}, {'l', {4, 4, 4, 4, 7}}, {'m', {5, 7, 7, 5, 5}},
    {'n', {6, 5, 5, 5, 5}}, {'o', {2, 5, 5, 5, 2}}, {'p', {6, 5, 6, 4, 4}}, {'q', {2, 5, 5, 6, 3}},
    {'r', {6, 5, 6, 5, 5}}, {'s', {3, 4, 2, 1, 6}}, {'t', {7, 2, 2, 2, 2}}, {'u', {5, 5, 5, 5, 7}},
    {'v', {5, 5, 5, 5, 2}}, {'w', {5, 5, 7, 7, 5}}, {'x', {5, 5, 2, 5, 5}}, {'y', {5, 5, 2, 2, 2}},
    {'z', {7, 1, 2, 4, 7}},
};

// The rows of a character; blank for everything the table does not list.
constexpr std::array<std::uint8_t, 5> rows_of(char32_t c) {
  // Capitals are folded to lower case, so both draw the same glyph.
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  for (const Glyph& g : GLYPHS)
    if (static_cast<char32_t>(g.c) == c) return g.rows;
  // A character not in the table still takes its full advance, drawn as blank.
  return {0, 0, 0, 0, 0};
}

}  // namespace

void draw_pixel_text(raster::PixmapMut target, std::string_view text, float x, float y, float cell,
                     raster::Color color, const raster::Transform& transform) {
  const raster::Paint paint = raster::Paint::solid(color, false);
  std::size_t pos = 0;
  // k counts decoded characters rather than bytes, so multi-byte UTF-8 advances one glyph.
  for (int k = 0; pos < text.size(); ++k) {
    const auto rows = rows_of(utf8::decode(text, pos));
    // 4 >> j picks bit 2, then 1, then 0, for columns left to right.
    for (int i = 0; i < 5; ++i)
      for (int j = 0; j < 3; ++j)
        if (rows[i] & (4 >> j))
          raster::fill_rect(target, {x + 4.0f * k * cell + j * cell, y + i * cell, cell, cell}, paint, transform);
  }
}

}  // namespace mosswork
