#pragma once

// Widget text broken into lines that fit a width: at spaces where it can, inside a word
// only when the word alone is too wide. Text beyond the last allowed line is cut, and the
// last line then ends with "…". Only as much of the text is measured as the lines hold,
// so a very long text costs no more than a few lines of it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "mosswork/widgets/text_handles.h"

namespace mosswork {

// At most `max_lines` (at least one) lines no wider than `max_width` design pixels at widget
// text size, measured at `scale`; a line always holds at least one character. A text that
// fits on one line comes back unchanged.
std::vector<std::string> wrap_text(const TextHandles& text, std::string_view content, float max_width, float scale,
                                   std::size_t max_lines);

}  // namespace mosswork
