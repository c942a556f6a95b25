/*
 * Builds one "page.<group name>" key per page group, paired with that group's current page in
 * decimal.
 */
#include "mosswork-model/controller.h"

#include <algorithm>

namespace mosswork::controller {

std::vector<std::pair<std::string, std::string>> page_names(std::span<const std::string_view> group_names,
                                                            std::span<const std::uint16_t> current_pages) {
  // Unequal spans are cut to the shorter, so 3 names and 2 pages give 2 pairs.
  const std::size_t count = std::min(group_names.size(), current_pages.size());
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    pairs.emplace_back("page." + std::string(group_names[i]), std::to_string(current_pages[i]));
  }
  return pairs;
}

}  // namespace mosswork::controller
