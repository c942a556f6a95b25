#pragma once

// The editor's single-line text entry: an overlay of its own (an inline rename) or a
// part of another overlay that forwards input to it and paints it. It edits in place
// from keys, or hands the editing to the window's native prompt when there is one.
// Positions and the 64-character limit count characters (Unicode scalar values).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "mosswork/editor/overlay.h"
#include "mosswork/widgets/text_handles.h"

namespace mosswork {

class TextField final : public Overlay {
 public:
  // Called with the text on Enter and on every prompt answer; its response is the field's.
  using Commit = std::function<Response(std::string text, EditorState& state)>;
  static constexpr std::size_t MAX_CHARS = 64;

  // The initial text is kept whole and starts fully selected (caret at its end).
  TextField(DesignRect rect, std::string_view initial, Commit on_commit);

  // --- editing ---
  // The first 64 characters of `s`, all selected, scrolled to the start.
  void set_text(std::string_view s);
  // Removes a non-empty selection (caret and anchor at its start); false when empty.
  bool delete_selection();
  // Types one character: control characters are ignored, and so is a character that would
  // pass the limit (one that replaces a selection always fits).
  void insert_char(char32_t ch);
  // Pastes: replaces the selection with the trimmed text, control characters as spaces,
  // up to the limit; invalid UTF-8 arrives as U+FFFD.
  void insert_text(std::string_view s);
  // Width of the first n characters at 11 px, measured at the last painted scale.
  float prefix_width(std::size_t n) const;
  // Hands the text to the native prompt when the editor has one (opening a new prompt
  // unless one is pending); false without one.
  bool open_prompt(EditorState& state);
  // The pending prompt's answer: nothing while it waits; a cancel or a text otherwise.
  // The slot is dropped once it answered.
  std::optional<PromptReply> take_prompt_answer();
  void draw(raster::PixmapMut target, const raster::Transform& transform);

  // --- Overlay ---
  DesignRect rect() const override { return rect_; }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override { draw(target, transform); }
  CursorKind cursor_at(float, float) const override { return CursorKind::text; }
  Response event(const InputEvent& input, EditorState& state) override;
  std::optional<DesignRect> inner_rect() const override { return std::nullopt; }
  bool accepts_key() const override { return !prompt_used_; }
  Response tick(EditorState& state) override;

  std::string text() const;
  std::size_t char_count() const { return text_.size(); }
  std::size_t caret() const { return caret_; }
  std::size_t anchor() const { return anchor_; }
  float scroll() const { return scroll_; }
  bool prompt_used() const { return prompt_used_; }
  bool prompt_pending() const { return prompt_ != nullptr; }
  void set_rect(const DesignRect& rect) { rect_ = rect; }

  std::string label = "Name";  // the native prompt's caption

 private:
  Response on_key(const input::Key& key, EditorState& state);
  std::size_t nearest_position(float px) const;
  void scroll_caret_into_view();
  void erase(std::size_t from, std::size_t to);

  std::u32string text_;
  TextHandles engine_;
  Commit on_commit_;
  DesignRect rect_;
  std::size_t caret_ = 0;
  std::size_t anchor_ = 0;
  PromptSlot prompt_;
  float scroll_ = 0.0f;
  float measured_scale_ = 1.0f;
  bool dragging_ = false;
  bool prompt_used_ = false;
};

}  // namespace mosswork
