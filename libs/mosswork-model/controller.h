#pragma once

// Two small helpers of the editor's controller that sit beside the model:
// the saved page keys, and handing a control event to the control's binding.
// The page groups and bindings themselves belong to the editor framework; these
// helpers take them in the plainest form so the model needs nothing from it.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/fatal.h"

namespace mosswork::controller {

// One (key, value) pair per page group, in page-group order: key "page." +
// the group's name, value the group's current page as decimal digits.
// `group_names` and `current_pages` run in parallel (the shorter length wins).
std::vector<std::pair<std::string, std::string>> page_names(std::span<const std::string_view> group_names,
                                                            std::span<const std::uint16_t> current_pages);

// Hands `event` to the handle_input operation of the binding at `control`.
// `bindings` is any random-access range of bindings (or pointers to them);
// the index must be below its size, otherwise the editor description is
// broken (fatal).
template <typename Bindings, typename Event>
decltype(auto) dispatch_to_binding(Bindings& bindings, std::uint16_t control, Event&& event) {
  if (static_cast<std::size_t>(control) >= std::size(bindings)) {
    fatal("control index " + std::to_string(control) + " has no binding (" + std::to_string(std::size(bindings)) +
          " bindings); one binding per control is required");
  }
  auto& binding = bindings[control];
  if constexpr (requires { binding->handle_input(std::forward<Event>(event)); }) {
    return binding->handle_input(std::forward<Event>(event));
  } else {
    return binding.handle_input(std::forward<Event>(event));
  }
}

}  // namespace mosswork::controller
