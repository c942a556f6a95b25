#pragma once

// The host's output event list as the bridge link's edit sink: each edit
// becomes one CLAP event at frame 0. A push the host refuses is dropped, as
// is every edit when there is no list.

#include "clap-abi/clap/events.h"
#include "mosswork-bridge/link.h"

namespace mosswork {

class ClapEditSink final : public EditSink {
 public:
  explicit ClapEditSink(const clap_output_events_t* out) noexcept : out_(out) {}

  void param_value(std::uint32_t param_id, float value) noexcept override;
  void gesture_begin(std::uint32_t param_id) noexcept override;
  void gesture_end(std::uint32_t param_id) noexcept override;

 private:
  void gesture(std::uint16_t type, std::uint32_t param_id) noexcept;
  void push(const clap_event_header_t& event) noexcept;

  const clap_output_events_t* out_;
};

}  // namespace mosswork
