#pragma once

// The host's note ids of the keys that are down, so a note off or choke that
// names its note by id alone (its key or channel being CLAP's "every") ends
// only the key that id started. Audio thread only; nothing allocates.

#include <array>
#include <cstdint>

#include "mosswork-events/events.h"

namespace mosswork {

class NoteIds {
 public:
  NoteIds() { ids_.fill(NONE); }

  void started(std::uint8_t channel, std::uint8_t key, std::int32_t id) noexcept { ids_[slot(channel, key)] = id; }

  // Forgets the ids of the keys (channel, key) matches; either may be any_note.
  void ended(std::uint8_t channel, std::uint8_t key) noexcept {
    for_each(channel, key, [&](std::size_t at, std::uint8_t, std::uint8_t) { ids_[at] = NONE; });
  }

  // Calls end(channel, key) for each key down under `id` that (channel, key)
  // matches, and forgets it.
  template <typename End>
  void end_note(std::int32_t id, std::uint8_t channel, std::uint8_t key, End&& end) noexcept {
    for_each(channel, key, [&](std::size_t at, std::uint8_t c, std::uint8_t k) {
      if (ids_[at] != id) return;
      ids_[at] = NONE;
      end(c, k);
    });
  }

 private:
  static constexpr std::int32_t NONE = -1;
  static std::size_t slot(std::uint8_t channel, std::uint8_t key) noexcept {
    return static_cast<std::size_t>(channel & 0x0F) * 128 + (key & 0x7F);
  }
  template <typename F>
  static void for_each(std::uint8_t channel, std::uint8_t key, F&& f) noexcept {
    for (std::uint8_t c = 0; c < 16; ++c) {
      if (channel != ANY_NOTE && c != channel) continue;
      for (std::uint8_t k = 0; k < 128; ++k) {
        if (key == ANY_NOTE || k == key) f(slot(c, k), c, k);
      }
    }
  }

  std::array<std::int32_t, 16 * 128> ids_;
};

}  // namespace mosswork
