#pragma once

// What one faceplate control drives. The editor owns exactly one binding per
// control, in ControlId order, and talks to it through six operations: input,
// what to draw, which parameters it touches, its tooltip, its pointer shape, and
// (once, at construction) whether it fits its control.
//
// A binding changes parameters only through the ModelHandle it is handed, and
// asks the editor for anything else (a list, a page, a preset action) by queuing
// an EditorEvent on that model; it never runs a command itself. UI thread only.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mosswork-core/faceplate.h"
#include "mosswork-core/input.h"
#include "mosswork-core/widget.h"
#include "mosswork-model/model.h"

namespace mosswork {

// A binding's cursor answer meaning "the default of the control's kind".
inline constexpr std::uint8_t CURSOR_OF_KIND = 6;

class Binding {
 public:
  virtual ~Binding() = default;
  // One event for this control (origin GUI). Input that does not apply is ignored.
  virtual void handle_input(const ControlEventKind& event, ModelHandle model) = 0;
  // Value, origin and steps (and inactive when the binding dims the control); the
  // editor fills the pointer flags.
  virtual DisplayState display(const Model& model) const = 0;
  // The host parameter indexes the control shows (repainted when one changes).
  virtual std::span<const std::uint32_t> params() const = 0;
  virtual std::optional<std::string> tooltip(const Model&) const { return std::nullopt; }
  // A CursorKind value, or cursor_of_kind.
  virtual std::uint8_t cursor() const { return CURSOR_OF_KIND; }
  // Called once before any other operation: records what the binding needs of its
  // control, or answers why it cannot drive it (the text follows the control's label).
  virtual std::optional<std::string> bind(const Control& control, std::span<const ParamSpec> table,
                                          const Faceplate& faceplate) = 0;
};

using Bindings = std::vector<std::unique_ptr<Binding>>;

// "is a {kind} but is bound with {binding}, which drives {wanted}s. Use the {kind}'s
// own binding" when the control is not of the wanted kind.
std::optional<std::string> check_control_kind(std::string_view binding, const Control& control,
                                              ControlKindCode wanted);

// The row, or "is bound to param {index} but the param table has only {n} entries".
std::expected<const ParamSpec*, std::string> bound_param(std::span<const ParamSpec> table, std::uint32_t index);

// Binds every control in faceplate order: the count must match ("one binding per
// control is required"), then each binding's parameters must be in the table and
// its bind must accept its control. A refusal reads 'control "{label}" {why}'.
// Broken descriptions stop the editor's build, never the process.
std::expected<void, std::string> bind_all(Bindings& bindings, std::span<const ParamSpec> table,
                                          const Faceplate& faceplate);

}  // namespace mosswork
