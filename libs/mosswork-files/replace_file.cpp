#include "mosswork-files/replace_file.h"

namespace mosswork {

FsPath temporary_for(const FsPath& target) {
  FsPath::string_type name = target.filename().native();
  name.insert(name.begin(), FsPath::value_type('.'));
  for (const char c : std::string_view(".tmp")) name.push_back(FsPath::value_type(c));
  return target.parent_path() / name;
}

std::expected<void, WriteFailure> write_replacing(FileLayer& files, const FsPath& target, std::string_view text) {
  const FsPath temp = temporary_for(target);
  // A temporary file left by a crash is ours; it goes before the new one is made
  // (exclusively, so a link planted under its name is never written through).
  if (files.kind(temp) != EntryKind::missing) {
    if (auto removed = files.remove_file(temp); !removed) return std::unexpected(WriteFailure{temp, removed.error()});
  }
  if (auto written = files.write_new(temp, text); !written) {
    files.remove_file(temp);
    return std::unexpected(WriteFailure{temp, written.error()});
  }
  if (auto replaced = files.replace(temp, target); !replaced) {
    files.remove_file(temp);
    return std::unexpected(WriteFailure{target, replaced.error()});
  }
  return {};
}

}  // namespace mosswork
