#pragma once

// The audio side's use of the bridge: the Link owns the audio endpoint, one
// gesture-open flag per parameter and eight remembered setting slots, and
// turns the editor's edits into engine calls and host edits (gesture begin,
// value, gesture end) written to an EditSink. It lives with the instance's
// main thread state while inactive and with the processor while active.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "mosswork-bridge/bridge.h"
#include "mosswork-model/param.h"

namespace mosswork {

// The engine hooks the bridge calls. Audio thread (or the UI thread during
// activation, before the engine is handed over). The real engine plugs in
// through an adapter; tests use a recording fake.
class EngineSink {
 public:
  virtual ~EngineSink() = default;
  // One host parameter (index into the parameter table), plain value.
  virtual void apply_param(std::uint32_t index, float value) noexcept = 0;
  // One editor setting (slot, value).
  virtual void apply_setting(std::uint16_t slot, std::uint16_t value) noexcept = 0;
};

// Where the host hears of the editor's edits, by host parameter id. The plug-in
// glue turns these into the host's output events; a host that refuses one is
// not told again. Same threads as EngineSink; must not allocate, lock or wait.
class EditSink {
 public:
  virtual ~EditSink() = default;
  virtual void param_value(std::uint32_t param_id, float value) noexcept = 0;
  virtual void gesture_begin(std::uint32_t param_id) noexcept = 0;
  virtual void gesture_end(std::uint32_t param_id) noexcept = 0;
};

inline constexpr std::size_t SETTING_SLOTS = 8;

class Link {
 public:
  explicit Link(std::unique_ptr<AudioEndpoint> audio);
  Link(Link&&) noexcept = default;
  Link& operator=(Link&&) noexcept = default;

  AudioEndpoint& audio() noexcept { return *audio_; }
  const AudioEndpoint& audio() const noexcept { return *audio_; }

  // The remembered value of setting slot (0..7), or nothing.
  std::optional<std::uint16_t> setting(std::size_t slot) const noexcept;
  bool gesture_open(std::uint32_t index) const noexcept;

 private:
  friend void sync_link(Link&, std::span<const ParamSpec>, EditSink&, EngineSink&) noexcept;
  friend void sync_link_inactive(Link&, std::span<const ParamSpec>, EditSink&) noexcept;
  friend void apply_edit(Link&, const EditMessage&, std::span<const ParamSpec>, EditSink&,
                         EngineSink&) noexcept;
  friend void apply_edit_inactive(Link&, const EditMessage&, std::span<const ParamSpec>,
                                  EditSink&) noexcept;
  friend void replay_settings(const Link&, EngineSink&) noexcept;

  struct Setting {
    bool present = false;
    std::uint16_t value = 0;
  };

  void sync(std::span<const ParamSpec> table, EditSink& out, EngineSink* engine) noexcept;
  void apply(const EditMessage& message, std::span<const ParamSpec> table, EditSink& out,
             EngineSink* engine) noexcept;
  std::size_t params(std::span<const ParamSpec> table) const noexcept;

  std::array<Setting, SETTING_SLOTS> settings_{};
  std::unique_ptr<AudioEndpoint> audio_;
  std::vector<std::uint8_t> gesture_open_;
};

Link new_link(std::unique_ptr<AudioEndpoint> audio);

// Start of every process call and of every active flush (audio thread), in
// this order:
//  1. take the replaced and resync flags (so every edit sent before either
//     flag was raised is in the ring and seen by step 2);
//  2. drain the ring: a value message stores its value in the audio side's
//     copy, then each message is applied (apply_edit);
//  3. when replaced: every value from the GUI mirror goes to the engine (no
//     host events);
//  4. when resync: every value from the GUI mirror goes to the engine and to
//     the host as a value event;
//  5. when 3 or 4 ran: every open gesture is closed with a gesture-end event.
// Draining before the mirror passes means the newest value always wins.
// `table` supplies the host ids of the edits; messages whose index is
// not below min(parameter count, table size) are ignored.
void sync_link(Link& link, std::span<const ParamSpec> table, EditSink& out,
               EngineSink& engine) noexcept;

// The same on the UI thread while inactive, with no engine: the replaced pass
// only copies values, a value message only emits its event, a setting is only
// remembered (slots 0-7).
void sync_link_inactive(Link& link, std::span<const ParamSpec> table, EditSink& out) noexcept;

// One message: a gesture begin opens the parameter's gesture (event only when
// it was closed), an end closes it (event only when it was open), a setting is
// remembered (slots 0-7) and goes to the engine (any slot), a value goes to
// the engine and the host; a preset start does nothing.
void apply_edit(Link& link, const EditMessage& message, std::span<const ParamSpec> table,
                EditSink& out, EngineSink& engine) noexcept;
void apply_edit_inactive(Link& link, const EditMessage& message, std::span<const ParamSpec> table,
                         EditSink& out) noexcept;

// After activation: each remembered slot, 0 to 7 in order, goes to the engine.
void replay_settings(const Link& link, EngineSink& engine) noexcept;

}  // namespace mosswork
