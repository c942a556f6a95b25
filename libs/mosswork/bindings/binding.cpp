/*
 * Checks a faceplate's bindings against their controls and the host parameter table before the
 * editor uses them. bind_all walks the controls in faceplate order and looks each binding up by
 * control id. It checks every parameter index the binding reports through bound_param, then lets
 * the binding's own bind accept or refuse the control. The first refusal stops the walk and comes
 * back prefixed with the control's label. check_control_kind builds the shared wrong-kind message
 * for bindings that drive one kind.
 */
#include "mosswork/bindings/binding.h"

#include "mosswork/bindings/control_names.h"

namespace mosswork {

std::optional<std::string> check_control_kind(std::string_view binding, const Control& control,
                                              ControlKindCode wanted) {
  // A match answers nullopt; the message is only built on a mismatch.
  if (control.kind.code == wanted) return std::nullopt;
  const std::string kind(kind_name(control.kind.code));
  return "is a " + kind + " but is bound with " + std::string(binding) + ", which drives " +
         std::string(kind_name(wanted)) + "s. Use the " + kind + "'s own binding";
}

std::expected<const ParamSpec*, std::string> bound_param(std::span<const ParamSpec> table, std::uint32_t index) {
  if (index >= table.size())
    return std::unexpected("is bound to param " + std::to_string(index) + " but the param table has only " +
                           std::to_string(table.size()) + " entries");
  return &table[index];
}

std::expected<void, std::string> bind_all(Bindings& bindings, std::span<const ParamSpec> table,
                                          const Faceplate& faceplate) {
  // Equal counts do not prove every id lands inside the list, so each control's id is checked
  // again below.
  if (bindings.size() != faceplate.controls.size())
    return std::unexpected(std::string("one binding per control is required"));
  for (const Control& control : faceplate.controls) {
    const auto refuse = [&](const std::string& why) {
      return std::unexpected("control \"" + control_label(control) + "\" " + why);
    };
    if (control.id >= bindings.size()) return refuse("has id " + std::to_string(control.id) + " beyond its binding list");
    Binding* binding = bindings[control.id].get();
    if (binding == nullptr) return refuse("has no binding");
    // Any out-of-range index refuses the control before its binding's bind runs.
    for (const std::uint32_t index : binding->params()) {
      if (auto row = bound_param(table, index); !row) return refuse(row.error());
    }
    if (auto why = binding->bind(control, table, faceplate)) return refuse(*why);
  }
  // Reached only when every control was accepted; a faceplate with no controls and no bindings
  // succeeds.
  return {};
}

}  // namespace mosswork
