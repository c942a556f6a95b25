#pragma once

// The preset file dialogs over a platform's asynchronous open and save dialogs: one
// dialog at a time, each answer collected by the editor's tick through poll, which
// reads the chosen file (at most 64 MiB of UTF-8 text) or writes the kept text as a
// preset is saved: through a temporary file renamed over the chosen one, so a full
// disk or a crash never leaves it half written.
// UI thread only; the dialogs themselves run wherever the facility runs them.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "mosswork-files/file_layer.h"
#include "mosswork-host-native/preset_io.h"
#include "mosswork-host-native/shell.h"
#include "support/cell.h"

namespace mosswork {

struct FileDialogRequest {
  enum class Kind : std::uint8_t { open, save } kind = Kind::open;
  std::string title;
  std::string filter_name;
  std::vector<std::string> extensions;  // without dots
  std::string file_name;                // proposed (save dialogs)
  NativeHandle parent;
};

// One dialog's answer as it arrives: nothing while the dialog is open, then once ready
// a path (UTF-8) or nothing when the user cancelled.
class PendingFileDialog {
 public:
  virtual ~PendingFileDialog() = default;
  virtual std::optional<std::optional<std::string>> poll() = 0;
};

class FileDialogFacility {
 public:
  virtual ~FileDialogFacility() = default;
  // Starts the dialog and returns at once; nothing when it could not start.
  virtual std::unique_ptr<PendingFileDialog> start(const FileDialogRequest& request) = 0;
};

// The platform's own dialogs: the Windows common item dialogs on Windows, none elsewhere.
std::shared_ptr<FileDialogFacility> native_file_dialogs();

// A file's whole text, or why not ("file is too large", "the file is not valid UTF-8
// text", or the platform's error text).
std::expected<std::string, std::string> read_preset_file(const std::string& path);

class NativePresetIo final : public PresetIo {
 public:
  // The window is held weakly: its handle parents each dialog while it lasts.
  NativePresetIo(std::weak_ptr<ShellWindow> window, std::shared_ptr<FileDialogFacility> dialogs,
                 std::shared_ptr<FileLayer> files = native_file_layer());

  void export_file(const std::string& file_name, const std::string& text, const std::string& note) override;
  void import_file() override;
  std::optional<PresetIoEvent> poll() override;
  PresetIoEvent read_dropped(const std::string& path) override { return imported_from(path); }

  bool dialog_open() const;

 private:
  struct ImportDialog {
    std::unique_ptr<PendingFileDialog> answer;
  };
  struct ExportDialog {
    std::string text;
    std::string note;
    std::unique_ptr<PendingFileDialog> answer;
  };
  using Pending = std::variant<std::monostate, ImportDialog, ExportDialog>;

  void open(FileDialogRequest request, std::string text_to_write, std::string note);
  // Reads the chosen file, or writes the kept text to it.
  PresetIoEvent finish(const Pending& dialog, const std::string& path);
  // A chosen or dropped file's text, or why it could not be read.
  static PresetIoEvent imported_from(const std::string& path);
  NativeHandle parent() const;

  std::weak_ptr<ShellWindow> window_;
  std::shared_ptr<FileDialogFacility> dialogs_;
  std::shared_ptr<FileLayer> files_;
  SharedCell<Pending> pending_ = make_shared_cell<Pending>();
  SharedCell<std::deque<PresetIoEvent>> events_ = make_shared_cell<std::deque<PresetIoEvent>>();
};

}  // namespace mosswork
