/*
 * Keeps one line of text as Unicode scalar values with a caret and an anchor; the selection is the
 * range between them, and it is empty when caret == anchor. Edits go through delete_selection,
 * insert_char and insert_text. Paths that move the caret end in scroll_caret_into_view, so scroll_
 * keeps the caret inside the box. Widths come from the text engine at measured_scale_, which draw
 * updates, so measurements follow the last paint. When the window offers a native prompt, tick
 * hands editing to it and commits each answer through on_commit_.
 */
#include "mosswork/overlays/text_field.h"

#include <algorithm>
#include <cmath>

#include "mosswork/editor_state.h"
#include "mosswork/widgets/dialog_paint.h"
#include "mosswork/widgets/theme.h"
#include "support/unicode.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

// Decodes until the input ends or `limit` characters are out. utf8::decode advances pos past each
// sequence, so a limit of 65 on a 10 000-byte paste reads only the first 65 characters.
std::u32string decode_all(std::string_view s, std::size_t limit = std::string_view::npos) {
  std::u32string out;
  for (std::size_t pos = 0; pos < s.size() && out.size() < limit;) out.push_back(utf8::decode(s, pos));
  return out;
}

std::string encode(std::u32string_view s) {
  std::string out;
  for (const char32_t c : s) utf8::append(out, c);
  return out;
}

// Covers the C0 controls, DEL and the C1 range 0x80-0x9F, so a tab (0x09) or a line break counts
// as control.
bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7f && c <= 0x9f); }

}  // namespace

// caret_ is declared after text_, so it starts at the decoded length. With anchor_ left at 0, the
// whole initial text is selected.
TextField::TextField(DesignRect rect, std::string_view initial, Commit on_commit)
    : text_(decode_all(initial)),
      engine_(TextHandles::for_thread()),
      on_commit_(std::move(on_commit)),
      rect_(rect),
      caret_(text_.size()) {}

std::string TextField::text() const { return encode(text_); }

void TextField::set_text(std::string_view s) {
  text_ = decode_all(s, MAX_CHARS);
  caret_ = text_.size();
  anchor_ = 0;
  scroll_ = 0.0f;
}

void TextField::erase(std::size_t from, std::size_t to) { text_.erase(from, to - from); }

bool TextField::delete_selection() {
  if (caret_ == anchor_) return false;
  const std::size_t start = std::min(caret_, anchor_);
  erase(start, std::max(caret_, anchor_));
  caret_ = anchor_ = start;
  return true;
}

void TextField::insert_char(char32_t ch) {
  if (is_control(ch)) return;
  // A non-empty selection bypasses the limit because deleting it frees at least one place. With 64
  // characters and 3 selected, typing leaves 62.
  if (caret_ == anchor_ && text_.size() >= MAX_CHARS) return;
  delete_selection();
  text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(caret_), ch);
  anchor_ = ++caret_;
}

void TextField::insert_text(std::string_view s) {
  delete_selection();
  // Decode only what can fit, so a huge paste costs no more than a short one.
  const std::u32string pasted = decode_all(unicode::trim_white_space(s), MAX_CHARS + 1);
  // Control characters become spaces here instead of being dropped by insert_char, so a pasted tab
  // or line break keeps the words apart.
  for (std::size_t i = 0; i < pasted.size() && text_.size() < MAX_CHARS; ++i)
    insert_char(is_control(pasted[i]) ? U' ' : pasted[i]);
  scroll_caret_into_view();
}

float TextField::prefix_width(std::size_t n) const {
  // Measures the UTF-8 of the first n characters; substr clamps n to the length.
  return engine_.width(encode(std::u32string_view(text_).substr(0, n)), measured_scale_);
}

void TextField::scroll_caret_into_view() {
  // The text starts 6 px inside the box (see draw), so 12 px of the width is padding on the two
  // sides.
  const float visible = rect_.width - 12.0f;
  const float c = prefix_width(caret_);
  // Example: a width of 112 gives 100 visible. A caret at 150 px with scroll 0 moves scroll to 50,
  // and a caret at 20 px with scroll 50 moves it back to 20.
  if (scroll_ > c)
    scroll_ = c;
  else if (c > scroll_ + visible)
    scroll_ = c - visible;
  // Clamped to 0..(full width - visible), so deleting text leaves no blank space past the end, and
  // text narrower than the box always has scroll 0.
  scroll_ = std::max(0.0f, std::min(scroll_, std::max(0.0f, prefix_width(text_.size()) - visible)));
}

std::size_t TextField::nearest_position(float px) const {
  // Converts the pointer x into a distance from the start of the text.
  const float target = px - (rect_.x + 6.0f) + scroll_;
  std::size_t best = 0;
  float best_distance = INFINITY;
  // Measures every position from 0 to the length; the strict < keeps the earlier position on a
  // tie.
  for (std::size_t i = 0; i <= text_.size(); ++i) {
    const float d = std::fabs(prefix_width(i) - target);
    if (d < best_distance) best = i, best_distance = d;
  }
  return best;
}

void TextField::draw(raster::PixmapMut target, const raster::Transform& transform) {
  const float s = horizontal_scale(transform);
  // Widths depend on the scale, so a new scale is measured and the caret re-scrolled before
  // anything is placed.
  if (std::fabs(s - measured_scale_) > 1.1920929e-7f) {
    measured_scale_ = s;
    scroll_caret_into_view();
  }
  const Theme& theme = current_theme();
  const auto [x, y, w, h] = rect_;
  const DesignRect box = inset(rect_, 0.5f / s);
  fill_rounded_rect(target, box, theme.panel, transform);
  const LineMetrics m = engine_.metrics();
  const float line = m.ascent - m.descent;
  // Centres one line box of height ascent - descent vertically in the field.
  const float top = y + h / 2.0f - line / 2.0f;
  const float x0 = x + 6.0f - scroll_;
  if (caret_ != anchor_) {
    // The selection is clipped to the same 5 px margins as the text clip.
    const float left = std::max(x + 5.0f, x0 + prefix_width(std::min(caret_, anchor_)));
    const float right = std::min(x + w - 5.0f, x0 + prefix_width(std::max(caret_, anchor_)));
    fill_rect(target, {left, top, right - left, line}, theme.selection, transform);
  }
  engine_.draw(target, text(), x0, top + m.ascent, theme_color(theme.text), transform,
               TextClip{x + 5.0f, y, x + w - 5.0f, y + h});
  // The caret is snapped to the device pixel grid at scale s and drawn one device pixel wide, and
  // only when it lies inside the text clip.
  const float cx = snap(x0 + prefix_width(caret_), s);
  if (x + 5.0f <= cx && cx <= x + w - 5.0f) fill_rect(target, {cx, top, 1.0f / s, line}, theme.text, transform);
  stroke_rounded_rect(target, rect_, theme.outline, 1.0f / s, transform);  // strokes `box`
}

Response TextField::event(const InputEvent& input, EditorState& state) {
  if (const auto* press = std::get_if<input::Press>(&input)) {
    // Shift+press keeps the anchor and extends the selection to the pressed position; a plain
    // press collapses the selection there.
    caret_ = nearest_position(press->position.x);
    if (!press->modifiers.shift) anchor_ = caret_;
    dragging_ = true;
    return response::Repaint{};
  }
  if (std::holds_alternative<input::Release>(input)) {
    dragging_ = false;
    return response::Ignored{};
  }
  if (const auto* move = std::get_if<input::PointerMove>(&input)) {
    if (!dragging_) return response::Ignored{};
    // Dragging moves only the caret, so the anchor set by the press marks the other end of the
    // selection.
    caret_ = nearest_position(move->position.x);
    scroll_caret_into_view();
    return response::Damage{{rect_}};
  }
  if (const auto* key = std::get_if<input::Key>(&input)) {
    if (!key->pressed) return response::Ignored{};
    return on_key(*key, state);
  }
  return response::Ignored{};
}

Response TextField::on_key(const input::Key& key, EditorState& state) {
  const bool shift = key.modifiers.shift;
  // count is the length before this key's edit. Only Del and the moves read it, and neither has
  // edited anything before doing so.
  const std::size_t count = text_.size();
  switch (key.code) {
    case key::ENTER:
      // Enter returns the commit's response directly, with no re-scroll or repaint of its own.
      return on_commit_ ? on_commit_(text(), state) : Response{response::Ignored{}};
    case key::BACKSPACE:
      // Without a selection, Backspace deletes the character before the caret and leaves an empty
      // selection there.
      if (!delete_selection() && caret_ > 0) {
        erase(caret_ - 1, caret_);
        anchor_ = --caret_;
      }
      break;
    case key::DEL:
      if (!delete_selection() && caret_ < count) erase(caret_, caret_ + 1);
      break;
    case key::ARROW_LEFT:
      // With a selection and no Shift, Left collapses to the selection's start and Right to its
      // end instead of moving.
      if (caret_ == anchor_ || shift) {
        caret_ = caret_ > 0 ? caret_ - 1 : 0;
        if (!shift) anchor_ = caret_;
      } else {
        caret_ = anchor_ = std::min(std::min(caret_, anchor_), count);
      }
      break;
    case key::ARROW_RIGHT:
      if (caret_ == anchor_ || shift) {
        caret_ = std::min(caret_ + 1, count);
        if (!shift) anchor_ = caret_;
      } else {
        caret_ = anchor_ = std::min(std::max(caret_, anchor_), count);
      }
      break;
    case key::HOME:
    // The field has one line, so Up and Down act as Home and End.
    case key::ARROW_UP:
      caret_ = 0;
      if (!shift) anchor_ = 0;
      break;
    case key::END:
    case key::ARROW_DOWN:
      caret_ = count;
      if (!shift) anchor_ = count;
      break;
    default:
      if (key.code >= 0x110000) return response::Ignored{};  // Escape, Tab, paging and the rest
      if (key.modifiers.control) {
        if (key.code == U'a' || key.code == U'A') {
          anchor_ = 0;
          caret_ = count;
          break;
        }
        // Other Control combinations are ignored, so they are not typed as letters.
        if (key.code != U'v' && key.code != U'V') return response::Ignored{};
        const auto services = state.window_services();
        // Missing window services or a missing clipboard callback count like an empty clipboard:
        // the key is ignored.
        std::optional<std::string> pasted = services && services->clipboard ? services->clipboard() : std::nullopt;
        if (!pasted) return response::Ignored{};
        insert_text(*pasted);
        break;
      }
      insert_char(key.code);
      break;
  }
  // Every editing path ends here.
  scroll_caret_into_view();
  return response::Repaint{};
}

bool TextField::open_prompt(EditorState& state) {
  const auto services = state.window_services();
  if (!services || !services->prompt_host) return false;
  // Set even when a prompt is already pending; accepts_key answers false from here on.
  prompt_used_ = true;
  // The host is asked only when no slot is pending, so repeated ticks share one prompt.
  if (!prompt_) {
    PromptSlot slot = services->prompt_host(label, text());
    if (!slot) {  // a prompt that could not open answers as if cancelled
      slot = prompt::new_slot();
      if (auto s = slot->try_borrow()) (*s)->answer = PromptReply{};
    }
    prompt_ = std::move(slot);
  }
  return true;
}

std::optional<PromptReply> TextField::take_prompt_answer() {
  if (!prompt_) return std::nullopt;
  std::optional<PromptReply> answer = prompt::take_answer(prompt_);
  // Dropping an answered slot makes the next open_prompt ask the host again.
  if (answer) prompt_.reset();
  return answer;
}

Response TextField::tick(EditorState& state) {
  // Runs on every tick. After an answer whose commit neither closes nor navigates, the next tick
  // opens a fresh prompt.
  if (!open_prompt(state)) return response::Ignored{};
  std::optional<PromptReply> answer = take_prompt_answer();
  if (!answer) return response::Ignored{};
  // A reply without text closes the field.
  if (!answer->text) return response::Close{};
  // set_text keeps only the first 64 characters of the answer.
  set_text(*answer->text);
  Response r = on_commit_ ? on_commit_(text(), state) : Response{response::Ignored{}};
  // Close, Open and Replace pass through unchanged; any other commit response becomes a repaint
  // that shows the new text.
  if (std::holds_alternative<response::Close>(r) || std::holds_alternative<response::Open>(r) ||
      std::holds_alternative<response::Replace>(r))
    return r;
  return response::Repaint{};
}

}  // namespace mosswork
