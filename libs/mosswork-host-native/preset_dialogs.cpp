/*
 * Runs one platform file dialog at a time for preset import and export, and turns each answer into
 * a PresetIoEvent. export_file and import_file fill in a request and call open, which stores the
 * pending answer along with any text to write. poll, called from the tick, checks that answer,
 * finishes it by writing through the file layer or reading with read_preset_file, queues the
 * result and hands out the oldest queued event. Dropped files skip the dialog and are read at
 * once.
 */
#include "mosswork-host-native/preset_dialogs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include "mosswork-files/replace_file.h"
#include "support/utf8.h"

namespace mosswork {
namespace {

// The part after the last "." of the last path component; none for a leading dot only.
std::string_view extension_of(std::string_view file_name) {
  // Both slash kinds end a component, so "dir/x.presetbank" and "dir\x.presetbank" both give
  // "presetbank".
  const std::size_t slash = file_name.find_last_of("/\\");
  const std::string_view last = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
  const std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return last.substr(dot + 1);
}

// The last component of a chosen path, shown as text; the whole path without one.
std::string shown_name(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A path ending in a slash has an empty last part, so the whole path is shown instead.
  return name.empty() ? path : name;
}

std::string error_text(std::error_code error) {
  // Trailing newlines, carriage returns and full stops are trimmed so the message reads cleanly
  // after "Couldn't import: ".
  std::string text = error.message();
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.')) text.pop_back();
  return text;
}

}  // namespace

std::expected<std::string, std::string> read_preset_file(const std::string& path) {
  std::error_code error;
  const std::filesystem::path file = path_from_utf8(path);
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return std::unexpected(error_text(error));
  // The size is checked before anything is allocated, so a file over MAX_PRESET_FILE_BYTES (64
  // MiB) is refused without being read.
  if (size > MAX_PRESET_FILE_BYTES) return std::unexpected(std::string("file is too large"));
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(error_text(std::error_code(errno, std::generic_category())));
  std::string text;
  try {
    // A failed allocation is reported as a too-large file instead of escaping as an exception.
    text.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return std::unexpected(std::string("file is too large"));
  }
  in.read(text.data(), static_cast<std::streamsize>(size));
  // A file that shrank after file_size leaves gcount below size, and the text is cut to what was
  // actually read.
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A file that grew since its size was read is cut at the size: check nothing is left.
  if (in.bad() || in.peek() != std::char_traits<char>::eof()) {
    return std::unexpected(std::string("the file changed while it was read"));
  }
  if (!utf8::is_valid(text)) return std::unexpected(std::string("the file is not valid UTF-8 text"));
  return text;
}

NativePresetIo::NativePresetIo(std::weak_ptr<ShellWindow> window, std::shared_ptr<FileDialogFacility> dialogs,
                               std::shared_ptr<FileLayer> files)
    : window_(std::move(window)), dialogs_(std::move(dialogs)), files_(std::move(files)) {}

NativeHandle NativePresetIo::parent() const {
  if (auto window = window_.lock()) return window->handle();
  return {};
}

bool NativePresetIo::dialog_open() const {
  auto pending = pending_->try_borrow();
  // A cell that cannot be borrowed counts as an open dialog, as does any variant holding an import
  // or export.
  return !pending || !std::holds_alternative<std::monostate>(**pending);
}

void NativePresetIo::export_file(const std::string& file_name, const std::string& text, const std::string& note) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::save;
  // A proposed name ending in .presetbank gets the library title and filter; every other name is
  // saved as a single .preset.
  if (extension_of(file_name) == "presetbank") {
    request.title = "Export User Presets";
    request.filter_name = "Preset library";
    request.extensions = {"presetbank"};
  } else {
    request.title = "Export Preset";
    request.filter_name = "Preset";
    request.extensions = {"preset"};
  }
  request.file_name = file_name;
  open(std::move(request), text, note);
}

void NativePresetIo::import_file() {
  FileDialogRequest request;
  request.title = "Import Presets";
  request.filter_name = "Preset or library";
  request.extensions = {"preset", "presetbank"};
  open(std::move(request), {}, {});
}

void NativePresetIo::open(FileDialogRequest request, std::string text_to_write, std::string note) {
  if (!dialogs_) return;
  auto pending = pending_->try_borrow();
  // One dialog at a time: a second request is dropped.
  if (!pending || !std::holds_alternative<std::monostate>(**pending)) return;
  request.parent = parent();
  std::unique_ptr<PendingFileDialog> answer = dialogs_->start(request);
  // A dialog that failed to start leaves the slot empty, so the text to write is dropped and no
  // event follows.
  if (!answer) return;
  if (request.kind == FileDialogRequest::Kind::open) {
    **pending = ImportDialog{std::move(answer)};
  } else {
    **pending = ExportDialog{std::move(text_to_write), std::move(note), std::move(answer)};
  }
}

std::optional<PresetIoEvent> NativePresetIo::poll() {
  if (auto pending = pending_->try_borrow()) {
    PendingFileDialog* dialog = nullptr;
    if (auto* import = std::get_if<ImportDialog>(&**pending)) dialog = import->answer.get();
    if (auto* export_ = std::get_if<ExportDialog>(&**pending)) dialog = export_->answer.get();
    // The tick asks again: a dialog not ready yet stays pending.
    std::optional<std::optional<std::string>> ready = dialog ? dialog->poll() : std::nullopt;
    if (ready) {
      // The slot returns to empty before finish runs, so a later open is not refused as a second
      // dialog.
      Pending finished = std::exchange(**pending, std::monostate{});
      pending.reset();
      // A cancelled dialog says nothing.
      if (*ready) {
        PresetIoEvent event = finish(finished, **ready);
        if (auto events = events_->try_borrow()) (*events)->push_back(std::move(event));
      }
    }
  }
  // Events leave the queue oldest first, one per call, so a caller drains them by polling until
  // nothing comes back.
  auto events = events_->try_borrow();
  if (!events || (*events)->empty()) return std::nullopt;
  PresetIoEvent oldest = std::move((*events)->front());
  (*events)->pop_front();
  return oldest;
}

PresetIoEvent NativePresetIo::finish(const Pending& dialog, const std::string& path) {
  if (const auto* export_ = std::get_if<ExportDialog>(&dialog)) {
    auto written = write_replacing(*files_, path_from_utf8(path), export_->text);
    if (!written) return preset_io_event::Failed{"Couldn't export: " + written.error().error};
    return preset_io_event::Exported{shown_name(path), export_->note};
  }
  return imported_from(path);
}

PresetIoEvent NativePresetIo::imported_from(const std::string& path) {
  auto text = read_preset_file(path);
  if (!text) return preset_io_event::Failed{"Couldn't import: " + text.error()};
  return preset_io_event::Imported{std::move(*text), shown_name(path)};
}

}  // namespace mosswork
