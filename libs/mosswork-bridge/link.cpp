/*
 * Applies the editor's edits on the audio side and forwards them to the host. Link owns the
 * AudioEndpoint and so the ring's consumer side. sync takes the replaced and resync flags, drains
 * every pending EditMessage into the endpoint's local values and through apply, then runs the
 * mirror passes those flags ask for. apply forwards value edits to the engine when one is given
 * and to the EditSink. It keeps one open-gesture byte per parameter so begin and end reach the
 * sink only in pairs, and stores settings per slot for replay_settings.
 */
#include "mosswork-bridge/link.h"

#include <algorithm>

namespace mosswork {

Link::Link(std::unique_ptr<AudioEndpoint> audio)
    : audio_(std::move(audio)), gesture_open_(audio_ ? audio_->param_count() : 0, 0) {}

Link new_link(std::unique_ptr<AudioEndpoint> audio) { return Link(std::move(audio)); }

std::optional<std::uint16_t> Link::setting(std::size_t slot) const noexcept {
  if (slot >= SETTING_SLOTS || !settings_[slot].present) return std::nullopt;
  return settings_[slot].value;
}

bool Link::gesture_open(std::uint32_t index) const noexcept {
  return index < gesture_open_.size() && gesture_open_[index] != 0;
}

// Indices must fit both the endpoint and the table: a 395-parameter endpoint with a 390-entry
// table forwards only indices 0 to 389.
std::size_t Link::params(std::span<const ParamSpec> table) const noexcept {
  return std::min(gesture_open_.size(), table.size());
}

void Link::apply(const EditMessage& message, std::span<const ParamSpec> table, EditSink& out,
                 EngineSink* engine) noexcept {
  const std::size_t n = params(table);
  switch (static_cast<EditKind>(message.kind)) {
    case EditKind::value:
      if (message.index >= n) return;
      if (engine != nullptr) engine->apply_param(message.index, message.value);
      out.param_value(table[message.index].id, message.value);
      return;
    case EditKind::gesture_begin:
      // A second begin while one is open, or an end with none open, is dropped.
      if (message.index >= n || gesture_open_[message.index] != 0) return;
      gesture_open_[message.index] = 1;
      out.gesture_begin(table[message.index].id);
      return;
    case EditKind::gesture_end:
      if (message.index >= n || gesture_open_[message.index] == 0) return;
      gesture_open_[message.index] = 0;
      out.gesture_end(table[message.index].id);
      return;
    case EditKind::setting: {
      // Only the low 16 bits of index carry the setting value.
      const auto value = static_cast<std::uint16_t>(message.index & 0xFFFFu);
      // A slot at or past SETTING_SLOTS still reaches the engine but is not stored for replay.
      if (message.slot < SETTING_SLOTS) settings_[message.slot] = Setting{true, value};
      if (engine != nullptr) engine->apply_setting(message.slot, value);
      return;
    }
    case EditKind::preset_start:
    default:
      return;
  }
}

void Link::sync(std::span<const ParamSpec> table, EditSink& out, EngineSink* engine) noexcept {
  BridgeShared& shared = *audio_->shared_;
  ParamMirror& mirror = shared.mirror;
  EditRing& ring = shared.ring;
  AudioEndpoint& ep = *audio_;
  const std::size_t n = params(table);

  // Taking the flags first makes every message sent before a flag was raised
  // visible to the drain below, so the mirror passes come after them.
  const bool replaced = mirror.replaced_.exchange(0, std::memory_order_acquire) != 0;
  const bool resync = mirror.resync_.exchange(0, std::memory_order_acquire) != 0;

  for (;;) {
    if (ep.head_ == ep.cached_tail_) {
      ep.cached_tail_ = ring.tail_.load(std::memory_order_acquire);
      if (ep.head_ == ep.cached_tail_) break;
    }
    const EditMessage message = ring.slots_[ring.slot_of(ep.head_)];
    ep.head_ = ring.advance(ep.head_);
    ring.head_.store(ep.head_, std::memory_order_release);
    // The local copy takes any index within the endpoint, even one past the table, before apply
    // filters by n.
    if (message.kind == static_cast<std::uint16_t>(EditKind::value) && message.index < ep.local_.size()) {
      ep.local_[message.index] = message.value;
    }
    apply(message, table, out, engine);
  }

  // The replacement pass reloads every local value from the GUI mirror and tells the engine, but
  // sends nothing to the EditSink.
  if (replaced) {
    for (std::size_t i = 0; i < ep.local_.size(); ++i) {
      const float v = mirror.gui_value(i);
      ep.local_[i] = v;
      if (engine != nullptr && i < n) engine->apply_param(static_cast<std::uint32_t>(i), v);
    }
  }
  if (resync) {
    for (std::size_t i = 0; i < ep.local_.size(); ++i) {
      const float v = mirror.gui_value(i);
      ep.local_[i] = v;
      // The resync pass rebuilds every value as a fresh edit, so both the engine and the sink
      // receive every in-range parameter again.
      apply(EditMessage::value_edit(static_cast<std::uint32_t>(i), v), table, out, engine);
    }
  }
  // After either pass every open gesture is ended at the sink and cleared.
  if (replaced || resync) {
    for (std::size_t i = 0; i < n; ++i) {
      if (gesture_open_[i] == 0) continue;
      gesture_open_[i] = 0;
      out.gesture_end(table[i].id);
    }
  }
}

void sync_link(Link& link, std::span<const ParamSpec> table, EditSink& out,
               EngineSink& engine) noexcept {
  // The active form passes the engine; sync_link_inactive below passes null, so values reach only
  // the sink and the local copy.
  link.sync(table, out, &engine);
}

void sync_link_inactive(Link& link, std::span<const ParamSpec> table, EditSink& out) noexcept {
  link.sync(table, out, nullptr);
}

void apply_edit(Link& link, const EditMessage& message, std::span<const ParamSpec> table,
                EditSink& out, EngineSink& engine) noexcept {
  link.apply(message, table, out, &engine);
}

void apply_edit_inactive(Link& link, const EditMessage& message, std::span<const ParamSpec> table,
                         EditSink& out) noexcept {
  link.apply(message, table, out, nullptr);
}

void replay_settings(const Link& link, EngineSink& engine) noexcept {
  for (std::size_t slot = 0; slot < SETTING_SLOTS; ++slot) {
    // Only slots that have received a setting are replayed, in slot order.
    if (link.settings_[slot].present) engine.apply_setting(static_cast<std::uint16_t>(slot), link.settings_[slot].value);
  }
}

}  // namespace mosswork
