// libFuzzer target: the note-script parser on any text. A script it accepts
// holds only what the format allows, and its render plan at the highest rate
// the renderer takes lists every event once, in frame order, inside the render.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tools/korvo-render/note_script.h"

namespace {

using korvo::render::ScriptTime;

bool valid_time(ScriptTime t) { return std::isfinite(t.amount) && t.amount >= 0.0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto script = korvo::render::parse_script(text);
  if (!script) {
    if (script.error().message.empty() || script.error().line < 0) std::abort();
    return 0;
  }
  if (!(script->tempo >= korvo::render::MIN_TEMPO && script->tempo <= korvo::render::MAX_TEMPO)) std::abort();
  const std::size_t events = script->notes.size() + script->params.size() + script->controls.size();
  if (events > korvo::render::MAX_EVENTS) std::abort();
  for (const auto& note : script->notes) {
    if (!valid_time(note.time) || !valid_time(note.length) || !(note.length.amount > 0.0)) std::abort();
    if (note.key < 0 || note.key > 127 || !(note.velocity >= 0.0 && note.velocity <= 1.0)) std::abort();
  }
  for (const auto& param : script->params) {
    if (!valid_time(param.time) || !std::isfinite(param.value)) std::abort();
  }
  for (const auto& control : script->controls) {
    if (!valid_time(control.time) || !(control.amount >= 0.0 && control.amount <= 1.0)) std::abort();
  }

  const auto plan = korvo::render::plan_render(*script, 768000, 0.5);
  if (!plan) return 0;
  if (plan->events.size() != events + script->notes.size()) std::abort();  // a start and a release per note
  for (std::size_t i = 0; i < plan->events.size(); ++i) {
    if (plan->events[i].frame >= plan->frames) std::abort();
    if (i > 0 && plan->events[i].frame < plan->events[i - 1].frame) std::abort();
  }
  return 0;
}
