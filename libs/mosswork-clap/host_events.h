#pragma once

// The host's input events and transport in the engine's terms.

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "clap-abi/clap/clap.h"
#include "mosswork-events/events.h"
#include "mosswork-model/param.h"

namespace mosswork {

// The host parameter event in `event`, as (table index, clamped value), or nothing when
// it is not a parameter value for a row or its value is not finite.
std::optional<std::pair<std::uint32_t, float>> read_param_event(const clap_event_header_t& event,
                                                                const ParamIdMap& id_map,
                                                                std::span<const ParamSpec> table) noexcept;

// A host event as an engine event (kind none for anything the engine does not
// take). A note off or choke with channel or key -1 (CLAP's "every") ends every
// matching note: its field becomes any_note. The note id is not looked at
// here; the process road narrows such an event to the keys its id started.
EngineEvent convert_event(const clap_event_header_t& event) noexcept;
// Three MIDI bytes as an engine event.
EngineEvent decode_midi(std::uint8_t status, std::uint8_t data1, std::uint8_t data2) noexcept;

// The host's transport (null: none) as the engine takes it; what the host
// leaves out (or gives unusable) stays absent.
Transport read_transport(const clap_event_transport_t* transport) noexcept;

}  // namespace mosswork
