#pragma once

// The engine's names for the runtime's event and transport records, and where
// an arpeggiator sends the notes it plays.

#include "mosswork-events/events.h"

namespace korvo {

using mosswork::EngineEvent;
using mosswork::EventKind;
using mosswork::Transport;
using mosswork::ANY_NOTE;

// Where an arpeggiator sends the notes it plays and ends: a plain function with
// a context pointer, so nothing is allocated to call it.
struct EventSink {
  void* context = nullptr;
  void (*fn)(void*, const EngineEvent&) = nullptr;

  void operator()(const EngineEvent& e) const noexcept {
    if (fn != nullptr) fn(context, e);
  }
};

}  // namespace korvo
