#include "mosswork/presets/store.h"

namespace mosswork {

std::expected<std::string, std::string> PresetStore::new_folder() {
  std::string name = next_new_folder_name(list());
  if (auto created = create_folder(name); !created) return std::unexpected(std::move(created.error()));
  return name;
}

}  // namespace mosswork
