#pragma once

// Writing a whole file so that no reader, crash or full disk ever finds it half
// written: the text goes to a new hidden file beside the target
// (".{file name}.tmp"), is flushed to the disk and is renamed over the target in
// one step. The target holds its old text or the new one, never a part of
// either. After a failure no temporary file is left; one left by a crash is
// hidden by its leading dot and goes with the next write to the same target.

#include <expected>
#include <string>
#include <string_view>

#include "mosswork-files/file_layer.h"

namespace mosswork {

struct WriteFailure {
  FsPath path;        // the file the refused call was about: the temporary or the target
  std::string error;  // the platform's text
};

// Creates or replaces `target` with `text`. A link at the target is replaced
// itself, never written through.
std::expected<void, WriteFailure> write_replacing(FileLayer& files, const FsPath& target, std::string_view text);

// The temporary file `write_replacing` writes for `target`.
FsPath temporary_for(const FsPath& target);

}  // namespace mosswork
