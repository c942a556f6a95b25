#pragma once

// How preset files enter and leave the editor: the platform's open and save
// dialogs and the reading of files dropped on the editor, behind one interface.
// Dialog requests start a dialog and return at once; the editor's tick polls for
// what finished. A dropped file is read at once. UI thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace mosswork {

// Files larger than this are not imported, whether chosen in a dialog or dropped.
inline constexpr std::uintmax_t MAX_PRESET_FILE_BYTES = 64ull << 20;

namespace preset_io_event {
struct Imported {
  std::string text;       // the chosen file's text (valid UTF-8)
  std::string file_name;  // its name, without its folder
};
struct Exported {
  std::string file_name;  // the written file's name, without its folder
  std::string note;       // what the export asked to add to its report (empty for nothing)
};
struct Failed {
  std::string message;  // shown as it is in the status line
};
}  // namespace preset_io_event

using PresetIoEvent = std::variant<preset_io_event::Imported, preset_io_event::Exported, preset_io_event::Failed>;

class PresetIo {
 public:
  virtual ~PresetIo() = default;
  // Asks where to write `text`, proposing `file_name`; dropped while another dialog is
  // open. `note` comes back with the file's name once it is written (such as which
  // presets were left out).
  virtual void export_file(const std::string& file_name, const std::string& text, const std::string& note) = 0;
  // Asks for a preset or library file to read; dropped while another dialog is open.
  virtual void import_file() = 0;
  virtual void reserved() {}
  virtual bool can_share() const { return false; }
  // Nothing, or why the text could not be shared.
  virtual std::optional<std::string> share(const std::string&) { return std::string("sharing isn't available here"); }
  // The oldest finished answer, or nothing.
  virtual std::optional<PresetIoEvent> poll() = 0;
  // Reads a preset or library file dropped on the editor: Imported with its text, or
  // Failed with why ("Couldn't import: {}").
  virtual PresetIoEvent read_dropped(const std::string& /*path*/) {
    return preset_io_event::Failed{"Couldn't import: dropped files aren't read here"};
  }
};

}  // namespace mosswork
