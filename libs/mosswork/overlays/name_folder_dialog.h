#pragma once

// Asks for a preset name and a folder in one box: a name field, a folder choice that opens
// a list of "Uncategorised" and the folders, "Cancel" and "Save". It only collects the two
// values and hands them to its save action; a refusal stays on show until the next one.
// With a native prompt the name is asked for there at once.

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mosswork/overlays/confirm_dialog.h"
#include "mosswork/overlays/list.h"
#include "mosswork/overlays/text_field.h"

namespace mosswork {

class NameFolderDialog final : public Overlay {
 public:
  using Save = std::function<std::expected<Response, std::string>(std::string name, std::optional<std::string> folder,
                                                                  EditorState& state)>;
  using FolderCell = SharedCell<std::optional<std::string>>;

  NameFolderDialog(DesignRect rect, std::string_view name, std::optional<std::string> folder,
                   std::vector<std::string> folders, float frame_width, float frame_height, Save on_save);

  // Hands the typed name and the chosen folder to the save action.
  Response commit(EditorState& state);
  // The list of "Uncategorised" and the folders at the folder box, on the current folder.
  std::unique_ptr<List> folder_list() const;

  DesignRect rect() const override { return rect_; }
  void paint(raster::PixmapMut target, const raster::Transform& transform) override;
  CursorKind cursor_at(float x, float y) const override;
  Response event(const InputEvent& input, EditorState& state) override;
  bool accepts_key() const override { return !name_field_.prompt_used(); }
  Response tick(EditorState& state) override;

  const TextField& name_field() const { return name_field_; }
  TextField& name_field() { return name_field_; }
  std::optional<std::string> folder() const;
  const std::optional<std::string>& error() const { return error_; }

 private:
  ButtonHover hover_;
  TextField name_field_;
  std::vector<std::string> folders_;
  std::optional<std::string> error_;
  FolderCell folder_;
  Save on_save_;
  TextHandles engine_;
  DesignRect rect_;
  float frame_width_;
  float frame_height_;
  bool prompt_tried_ = false;
};

// The "Save Preset As" dialog: a text field labelled for the native prompt, the given name
// selected, the given folder chosen.
std::unique_ptr<NameFolderDialog> open_save_as_dialog(DesignRect rect, std::string_view name,
                                                      std::optional<std::string> folder,
                                                      std::vector<std::string> folders, float frame_width,
                                                      float frame_height, NameFolderDialog::Save on_save);

}  // namespace mosswork
